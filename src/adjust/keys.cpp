#include <algorithm>

#include "adjust/bars.h"
#include "adjust/state.h"
#include "model/sfd.h"
#include "platform/pc/display.h"
#include "shell/screen/textscreen.h"

namespace {
using namespace adjkey;
constexpr int kPageStep = 10;

// The selected item drawn again at once, on its own row.
void redraw_selected() {
    const int position = adjno < kGeometryItems ? adjno : adjport[static_cast<std::size_t>(barno)];
    badisp(adjno, kValueCol, bar_row(position), kBarCol, kBarSelectedAttr);
}
}  // namespace

bool is_value_key(int code) {
    switch (code) {
        case kHome: case kPgUp: case kLeft: case kRight: case kEnd: case kPgDn: return true;
        default: return false;
    }
}

int data2keycheck() {
    // The technician sees the screen as it stands before every key, typed ahead or not.
    display_refresh();
    const int code = mkeycheck();
    if (barno < 0 || barno >= kAdjSlots || adjno < 0 || adjno >= kAdjSlots) return code;

    const auto screen = static_cast<std::size_t>(barno);
    int& value = adjdat[static_cast<std::size_t>(adjno)];
    int& selection = adjport[screen];
    const int limit = FDATA.ADJ_Data[2][static_cast<std::size_t>(adjno)];

    switch (code) {
        case kHome: value = 0; break;
        case kEnd: value = limit; break;
        case kPgUp: value = value + kPageStep > limit ? limit : value + kPageStep; break;
        case kPgDn: value = std::max(value - kPageStep, 0); break;
        case kLeft: value = std::max(value - 1, 0); break;
        case kRight: value = value + 1 > limit ? limit : value + 1; break;
        case kUp:
            adjportold[screen] = selection;
            selection = selection - 1 < 0 ? adjportmax[screen] : selection - 1;
            break;
        case kDown:
            adjportold[screen] = selection;
            selection = selection + 1 > adjportmax[screen] ? 0 : selection + 1;
            break;
        default: break;
    }
    // An item without a limit has nothing to adjust: every value key holds it at 0.
    if (limit == 0 && is_value_key(code)) value = 0;

    if (code == kHome || code == kEnd || code == kPgUp || code == kPgDn) redraw_selected();
    return code;
}
