// The menu machinery of the main screen: the menu bar on row 2 and the pull-down menus
// below it, each drawn over a saved piece of the screen that comes back when it closes.
#include "shell/menu.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "model/files.h"
#include "platform/pc/box_glyphs.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"
#include "shell/help.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"

// Slot 0 is the menu bar and the pull-down menus use other slots; MakeMenu has to fill a slot
// before it is drawn or read.
std::array<menu_frame, kMenuSlots> frame{};

// The bar item that is picked. OMarrow_choice is the one to repaint as unlit, and step_bar sets
// both to the same item.
std::int16_t Marrow_choice = 0;
std::int16_t OMarrow_choice = 0;
// The lit row of the pull-down menu. MGetResponse sets it to 0, while pulldown leaves it alone, so
// a menu reopened directly keeps its row.
std::int16_t arrow_choice = 0;
// 1 after Left or Right closed a pull-down menu: the next Mpulldown then skips the redraw and
// takes the bar item without a key. Esc in a pull-down sets it back to 0.
std::int16_t subcall = 0;

void menu_reset() {
    // This also drops the save areas and the counts, so MakeMenu must run again before a menu is
    // used.
    frame = {};
    Marrow_choice = 0;
    OMarrow_choice = 0;
    arrow_choice = 0;
    subcall = 0;
}

namespace {

constexpr int kBar = 0;             // menu number of the menu bar
constexpr int kBarRow = 2;
constexpr int kBarFirstCol = 2;
constexpr int kBarStep = 13;        // 11-column items with two columns of box between them

constexpr std::uint8_t kAttrMenu = 0x1F;
constexpr std::uint8_t kAttrBarLit = 0xAF;
constexpr std::uint8_t kAttrItemLit = 0xDF;
constexpr std::uint8_t kAttrItemChosen = 0x5F;

using cp437::kDoubleH, cp437::kDoubleV, cp437::kDoubleTL, cp437::kDoubleTR, cp437::kDoubleBL, cp437::kDoubleBR;


using pc::kBlue;
using pc::kWhite;
constexpr int kHelpMenuBar = 10;
constexpr int kHelpPulldown = 11;

constexpr int kCharEnter = key_char::kEnter;
constexpr int kCharEsc = key_char::kEsc;
constexpr int kCharSpace = key_char::kSpace;
constexpr int kScanUp = key_scan::kUp, kScanDown = key_scan::kDown;
constexpr int kScanLeft = key_scan::kLeft, kScanRight = key_scan::kRight;

// Typed letters are folded before the hotkey search, so a hotkey string must hold its letters in
// lower case.
int lower(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch; }

void text_at(int x, int y, const char* text, std::uint8_t attr) {
    set_attr(attr);
    GotoXY(x, y);
    put_text(text);
}

void draw_bar_item(int i, std::uint8_t attr) {
    text_at(kBarStep * i + kBarFirstCol, kBarRow, frame[kBar].menus[i], attr);
}

void draw_pull_item(const menu_frame& m, int j, std::uint8_t attr) {
    // The added 1 steps over the frame: item 0 stands one row below starty.
    text_at(m.startx + 1, m.starty + 1 + j, m.menus[j], attr);
}

// The bar item one step from `from`, wrapping over the bar's items; the highlight follows.
void step_bar(int from, int delta) {
    const int c = frame[kBar].count;
    // Adding c keeps the dividend from going negative: with 6 items, one step left of item 0 is (0
    // + 6 - 1) % 6 = 5. The bar must have at least one item.
    Marrow_choice = static_cast<std::int16_t>((from + c + delta) % c);
    OMarrow_choice = Marrow_choice;
}

}  // namespace

// Counting from 1 leaves 0 free for no match, so callers subtract 1 to get an item index. A null
// string matches nothing.
int exist(const char* s, int ch) {
    if (s == nullptr) return 0;
    for (int i = 0; s[i] != '\0'; ++i)
        if (static_cast<unsigned char>(s[i]) == ch) return i + 1;
    return 0;
}

// The frame lies outside the texts. Three items of at most 10 characters at x 2, y 3 give endx 13
// and endy 7, which is 12 columns by 5 rows, or 60 saved cells. The menus and keys pointers are
// kept, not copied, so their arrays must outlive the menu; no must be below kMenuSlots.
int MakeMenu(int no, const char* const* menus, const char* keys, int count, int x, int y, int border) {
    std::size_t len = 0;
    for (int i = 0; i < count; ++i) len = std::max(len, std::strlen(menus[i]));
    menu_frame& m = frame[static_cast<std::size_t>(no)];
    m.startx = static_cast<std::int16_t>(x);
    m.starty = static_cast<std::int16_t>(y);
    m.endx = static_cast<std::int16_t>(x + static_cast<int>(len) + 1);
    m.endy = static_cast<std::int16_t>(y + count + 1);
    // The save area is reserved once here and kept for the whole run.
    try {
        m.p.assign((len + 2) * static_cast<std::size_t>(count + 2), Cell{});
    } catch (const std::bad_alloc&) {
        exit_program(0);
    }
    m.menus = menus;
    m.keys = keys;
    m.count = static_cast<std::int16_t>(count);
    m.border = static_cast<std::int16_t>(border);
    m.active = 0;
    return 1;
}

void MDrawBorder() {
    show_workname();
    box(kWhite, kBlue, 0, 1, 78, 3);
    draw_help_box();
    gethelp(kHelpMenuBar);
}

void MDisplayMenu() {
    for (int i = 0; i < frame[kBar].count; ++i) draw_bar_item(i, kAttrMenu);
}

int Mpulldown() {
    // With subcall at 1 the bar is still on the screen, and only its highlight has to move.
    if (subcall != 1) {
        MDrawBorder();
        MDisplayMenu();
    }
    return MGetResponse();
}

int MGetResponse() {
    const menu_frame& bar = frame[kBar];
    arrow_choice = 0;
    draw_bar_item(Marrow_choice, kAttrBarLit);
    for (;;) {
        // After Left or Right in a pull-down menu the bar item is already picked.
        const KeyCode key = subcall == 1 ? static_cast<KeyCode>(kCharEnter) : read_keycode();
        draw_bar_item(OMarrow_choice, kAttrMenu);
        // The low byte is the character and the high byte the scan code; arrow keys are recognised
        // only when the character is 0.
        const int ch = key & 0xFF;
        const int scan = key >> 8;
        if (ch != 0) {
            // A hotkey returns its position at once, without Enter and without changing
            // Marrow_choice.
            if (int n = exist(bar.keys, lower(ch)); n != 0) return n - 1;
            if (ch == kCharEnter) {
                OMarrow_choice = Marrow_choice;
                draw_bar_item(OMarrow_choice, kAttrMenu);
                return Marrow_choice;
            }
            if (ch == kCharSpace) step_bar(Marrow_choice, +1);
        } else if (scan == kScanLeft) {
            step_bar(Marrow_choice, -1);
        } else if (scan == kScanRight) {
            step_bar(Marrow_choice, +1);
        }
        draw_bar_item(Marrow_choice, kAttrBarLit);
    }
}

int pulldown(int no) {
    menu_frame& m = frame[static_cast<std::size_t>(no)];
    // The screen is saved only on opening. Saving again while the menu is open would store the
    // menu itself, and RestoreVideo could no longer bring back what was under it.
    if (m.active == 0) {
        SaveVideo(no);
        m.active = 1;
    }
    if (m.border != 0) DrawBorder(no);
    DisplayMenu(no);
    return GetResponse(no);
}

void SaveVideo(int no) {
    menu_frame& m = frame[static_cast<std::size_t>(no)];
    std::size_t i = 0;
    for (int r = m.starty; r <= m.endy; ++r) {
        for (int c = m.startx; c <= m.endx; ++c) {
            // The cell is copied before it is blanked. Blanking changes the character alone, so
            // the colours stay. The row-by-row order must match the one in RestoreVideo.
            Cell& cell = cell_at(c, r);
            m.p[i++] = cell;
            cell.ch = ' ';
        }
    }
}

void DrawBorder(int no) {
    const menu_frame& m = frame[static_cast<std::size_t>(no)];
    for (int c = m.startx + 1; c <= m.endx - 1; ++c) {
        put_cell(c, m.starty, kDoubleH, kAttrMenu);
        for (int r = m.starty + 1; r <= m.endy - 1; ++r) put_cell(c, r, ' ', kAttrMenu);
        put_cell(c, m.endy, kDoubleH, kAttrMenu);
    }
    for (int r = m.starty + 1; r <= m.endy - 1; ++r) {
        put_cell(m.startx, r, kDoubleV, kAttrMenu);
        put_cell(m.endx, r, kDoubleV, kAttrMenu);
    }
    put_cell(m.startx, m.starty, kDoubleTL, kAttrMenu);
    put_cell(m.startx, m.endy, kDoubleBL, kAttrMenu);
    put_cell(m.endx, m.starty, kDoubleTR, kAttrMenu);
    put_cell(m.endx, m.endy, kDoubleBR, kAttrMenu);
    gethelp(kHelpPulldown);
    // gethelp leaves its own colours set and DisplayMenu writes in the current ones, so white on
    // blue is chosen again after the help line.
    set_foreground(kWhite);
    set_background(kBlue);
    full_window();
}

void DisplayMenu(int no) {
    const menu_frame& m = frame[static_cast<std::size_t>(no)];
    for (int j = 0; j < m.count; ++j) {
        GotoXY(m.startx + 1, m.starty + 1 + j);
        put_text(m.menus[j]);
    }
}

// Returns the item index, or -1 when the menu is left without a choice; subcall then tells Esc (0)
// from a move to the neighbouring menu (1). The menu stays on the screen until RestoreVideo is
// called.
int GetResponse(int no) {
    const menu_frame& m = frame[static_cast<std::size_t>(no)];
    for (;;) {
        draw_pull_item(m, arrow_choice, kAttrItemLit);
        const KeyCode key = read_keycode();
        // The row is unlit before the key is handled, so no path that moves or returns leaves two
        // rows lit.
        draw_pull_item(m, arrow_choice, kAttrMenu);
        const int ch = key & 0xFF;
        const int scan = key >> 8;
        if (ch != 0) {
            // The index can be past the last item when keys is longer than the menu, so callers
            // must not use it on menus unchecked.
            if (int n = exist(m.keys, lower(ch)); n != 0) return n - 1;
            if (ch == kCharEnter) {
                // The chosen row keeps a colour of its own after the return.
                draw_pull_item(m, arrow_choice, kAttrItemChosen);
                return arrow_choice;
            }
            if (ch == kCharEsc) {
                subcall = 0;
                return -1;
            }
            if (ch == kCharSpace) arrow_choice = static_cast<std::int16_t>((arrow_choice + 1) % m.count);
        } else if (scan == kScanUp) {
            // Adding count - 1 is one step up without a negative value: in a menu of 3, row 0 goes
            // to (0 + 2) % 3 = 2.
            arrow_choice = static_cast<std::int16_t>((arrow_choice + m.count - 1) % m.count);
        } else if (scan == kScanDown) {
            arrow_choice = static_cast<std::int16_t>((arrow_choice + 1) % m.count);
        } else if (scan == kScanLeft || scan == kScanRight) {
            // The old bar item has to be unlit first, because step_bar overwrites OMarrow_choice.
            // The new item is lit by the next MGetResponse.
            draw_bar_item(OMarrow_choice, kAttrMenu);
            step_bar(OMarrow_choice, scan == kScanLeft ? -1 : +1);
            subcall = 1;
            arrow_choice = 0;
            return -1;
        }
    }
}

// Puts back whole cells, characters and colours, so it must follow a SaveVideo of the same menu.
// Clearing active makes the next pulldown save the screen afresh.
void RestoreVideo(int no) {
    menu_frame& m = frame[static_cast<std::size_t>(no)];
    std::size_t i = 0;
    for (int r = m.starty; r <= m.endy; ++r)
        for (int c = m.startx; c <= m.endx; ++c) cell_at(c, r) = m.p[i++];
    m.active = 0;
}
