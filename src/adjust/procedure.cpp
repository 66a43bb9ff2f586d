#include "bus/waits.h"
#include "adjust/procedure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adjust/bars.h"
#include "adjust/state.h"
#include "bus/frames.h"
#include "journal/journal.h"
#include "shell/screen/bus_wait.h"
#include "model/sfd.h"
#include "platform/os/clock.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace {
constexpr int kBoxLeft = 32;
constexpr int kBoxTop = 5;
constexpr int kBoxForeground = 15;
constexpr int kBoxBackground = 3;
constexpr std::uint8_t kScreenTitleAttr = 0x1F;

constexpr int kAreaLeft = 31, kAreaTop = 5, kAreaRight = 77, kAreaBottom = 20;
constexpr int kAreaBackground = 7;

// This is an index, not a count, so loops over a screen's items run up to and including it.
int last_position(const AdjScreen& s) { return adjportmax[static_cast<std::size_t>(s.screen)]; }

// What the open screen began with and last sent, per item number, for the records.
std::array<int, kAdjSlots> g_entry{};
// An empty entry means that no value was sent for the item since the screen opened.
std::array<std::optional<int>, kAdjSlots> g_sent{};

// A title without its padding and the angle brackets around a screen's title.
std::string trimmed(const char* text) {
    const std::string_view kPadding = " <>";
    // Items without a title hold null, which becomes an empty string here.
    std::string_view t = text != nullptr ? text : "";
    while (!t.empty() && kPadding.find(t.back()) != std::string_view::npos) t.remove_suffix(1);
    while (!t.empty() && kPadding.find(t.front()) != std::string_view::npos) t.remove_prefix(1);
    return std::string(t);
}

void record_screen(const AdjScreen& s, bool saved) {
    if (!journal::recording()) return;
    journal::Adjustment record;
    record.screen = trimmed(s.title);
    record.saved = saved;
    for (int p = 0; p <= last_position(s); ++p) {
        const int item = s.first_item + p;
        const auto at = static_cast<std::size_t>(item);
        record.items.push_back({item, trimmed(adjtitle[at]), g_entry[at], g_sent[at]});
    }
    journal::record_adjustment(record);
}

void draw_item(const AdjScreen& s, int position, std::uint8_t attr) {
    badisp(s.first_item + position, kValueCol, bar_row(position), kBarCol, attr);
}

// The selected bar drawn again at once, its value marked or not.
void redraw_selected_value() {
    const int position = adjno < kGeometryItems ? adjno : adjport[static_cast<std::size_t>(barno)];
    badisp(adjno, kValueCol, bar_row(position), kBarCol, kBarSelectedAttr);
}

// A refused frame of one step is made good by the next step's frame. One that stood for
// several presses taken together carries all of them: it goes once more, and when the
// monitor refuses it again the value is marked until a later one is taken, so the screen
// never shows, unmarked, a value the monitor does not hold.
void send_value() {
    const auto item = static_cast<std::size_t>(adjno);
    const auto code = FDATA.ADJ_Data[0][item];
    const auto value = static_cast<std::uint8_t>(adjdat[item] & 0xFF);
    const bool coalesced = adjpresses > 1;
    bool taken = set_vcp(code, value) == 1;
    if (!taken && coalesced) taken = set_vcp(code, value) == 1;
    g_sent[item] = adjdat[item] & 0xFF;
    protocol_wait(ProtocolWait::ValueFrame);
    const bool refused = !taken && (coalesced || adjrefused[item]);
    if (refused != adjrefused[item]) {
        adjrefused[item] = refused;
        redraw_selected_value();
    }
}

void draw_screen(const AdjScreen& s) {
    box(kBoxForeground, kBoxBackground, kBoxLeft, kBoxTop, s.right, s.bottom);
    for (int p = 0; p <= last_position(s); ++p) draw_item(s, p, kBarAttr);
    // adjport outlives the screen, so a reopened screen highlights the position selected last
    // time.
    draw_item(s, adjport[static_cast<std::size_t>(s.screen)], kBarSelectedAttr);
    set_attr(kScreenTitleAttr);
    GotoXY(s.title_col, kBoxTop);
    put_text(s.title);
}

// One pass before a key: follow a moved selection, then draw the selected bar.
void redraw_selection(const AdjScreen& s) {
    const auto screen = static_cast<std::size_t>(s.screen);
    const int last = last_position(s);
    const int p = adjport[screen];
    if (adjportold[screen] != p) {
        // Neighbours wrap around as the Up and Down keys do: with last 5, moving up from 0 selects
        // 5, and the old position 0 is repainted as the one below.
        const int above = p == 0 ? last : p - 1;
        const int below = p == last ? 0 : p + 1;
        // Repeats taken together move the selection further than a neighbour.
        const int old = adjportold[screen];
        // Three Down presses taken together move 0 to 3; the neighbours are 2 and 4, so position 0
        // needs its own repaint to lose the highlight.
        if (old >= 0 && old <= last && old != above && old != below) draw_item(s, old, kBarAttr);
        draw_item(s, above, kBarAttr);
        draw_item(s, below, kBarAttr);
        // Marks the move as drawn, so later passes skip this block until the selection changes
        // again.
        adjportold[screen] = p;
        draw_item(s, p, kBarSelectedAttr);
    }
    adjno = s.first_item + p;
    // Left and Right change adjdat without drawing, so their new value appears through this call
    // on the next pass.
    bamove(adjno, kValueCol, bar_row(p), kBarCol, kBarSelectedAttr);
}
}  // namespace

void leave_adjust_area() { clear_area(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom, kAreaBackground); }

void store_screen_values(const AdjScreen& s) {
    for (int p = 0; p <= last_position(s); ++p) {
        const auto item = static_cast<std::size_t>(s.first_item + p);
        FDATA.SaveADJData[item] = static_cast<std::uint8_t>(adjdat[item] & 0xFF);
    }
}

bool run_adjust_screen(const AdjScreen& s, void (*commit)()) {
    for (int p = 0; p <= last_position(s); ++p) {
        const auto item = static_cast<std::size_t>(s.first_item + p);
        adjdat[item] = FDATA.SaveADJData[item];
        g_entry[item] = adjdat[item];
        g_sent[item].reset();
        adjrefused[item] = false;
    }
    adjpresses = 1;
    // Esc while the display does not answer leaves as Esc on the screen would.
    if (!presence_wait()) {
        leave_adjust_area();
        return false;
    }
    barno = s.screen;
    draw_screen(s);

    bool committed = false;
    for (;;) {
        redraw_selection(s);
        if (s.rule == SendRule::BeforeKey) {
            send_value();
            data2keycheck();
        } else {
            data2keycheck();
            if (is_value_key(kbdval)) send_value();
        }
        if (kbdval == adjkey::kEsc) break;
        if (kbdval == adjkey::kEnter) {
            commit();
            committed = true;
            break;
        }
    }
    record_screen(s, committed);
    leave_adjust_area();
    return committed;
}
