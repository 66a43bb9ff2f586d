#include <algorithm>

#include "adjust/bars.h"
#include "adjust/state.h"
#include "model/sfd.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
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

namespace {
bool is_repeated_key(int code) {
    switch (code) {
        case kPgUp: case kLeft: case kRight: case kPgDn: case kUp: case kDown: return true;
        default: return false;
    }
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
    const bool extended = scan_code_next();
    const int code = mkeycheck();
    if (barno < 0 || barno >= kAdjSlots || adjno < 0 || adjno >= kAdjSlots) return code;

    const auto screen = static_cast<std::size_t>(barno);
    int& value = adjdat[static_cast<std::size_t>(adjno)];
    int& selection = adjport[screen];
    const int limit = FDATA.ADJ_Data[2][static_cast<std::size_t>(adjno)];

    // Presses of the same arrow or page key that came while the pass before waited act
    // together, each as a step: a held key stops when it is let go.
    const int presses = extended && is_repeated_key(code) ? 1 + take_repeats(static_cast<KeyCode>(code << 8)) : 1;
    adjpresses = presses;
    const int positions = adjportmax[screen] + 1;
    switch (code) {
        case kHome: value = 0; break;
        case kEnd: value = limit; break;
        case kPgUp: value = std::min(value + kPageStep * presses, limit); break;
        case kPgDn: value = std::max(value - kPageStep * presses, 0); break;
        case kLeft: value = std::max(value - presses, 0); break;
        case kRight: value = std::min(value + presses, limit); break;
        case kUp:
            adjportold[screen] = selection;
            selection = ((selection - presses) % positions + positions) % positions;
            break;
        case kDown:
            adjportold[screen] = selection;
            selection = (selection + presses) % positions;
            break;
        default: break;
    }
    // An item without a limit has nothing to adjust: every value key holds it at 0.
    if (limit == 0 && is_value_key(code)) value = 0;

    if (code == kHome || code == kEnd || code == kPgUp || code == kPgDn) redraw_selected();
    return code;
}
