#define NCURSES_NOMACROS
#include "platform/term/term_view.h"

#include <curses.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>

#include "platform/os/clock.h"
#include "platform/pc/cp437.h"
#include "platform/os/signals.h"
#include "platform/term/term_caps.h"
#include "platform/term/term_colors.h"

using namespace screen_geom;

namespace {
constexpr int kCursorHidden = 0;
constexpr int kCursorVisible = 1;
// Cursor styles: 0 the terminal's own, 3 a blinking underline, the shape of the PC text cursor.
constexpr int kStyleDefault = 0;
constexpr int kStyleBlinkingUnderline = 3;
}  // namespace

bool terminal_size(int fd, int& cols, int& rows) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

TermView::TermView(screen* term, int size_fd, GlyphSet glyphs) : screen_(term), size_fd_(size_fd), glyphs_(glyphs) {
    set_term(screen_);
    setup_colours();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    resized();
}

void TermView::setup_colours() {
    if (!has_colors() || start_color() == ERR) return;
    colour_ = true;
    // Pair 0 is white on black, sent as such: the terminal's own default colours never show.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    sixteen_ = COLORS >= kPcColours && COLOR_PAIRS >= kPairs16;
    const int fgs = sixteen_ ? kPcColours : kBackgrounds;
    for (int bg = 0; bg < kBackgrounds; ++bg) {
        for (int fg = 0; fg < fgs; ++fg) {
            const int pair = colour_pair(fg, bg, fgs);
            if (pair != 0) init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
}

namespace {
// Whether the locale's charset has the glyph: a Latin-1 terminal shows the accented letters.
bool locale_has(wchar_t wc) {
    std::array<char, MB_LEN_MAX> bytes{};
    std::mbstate_t state{};
    return std::wcrtomb(bytes.data(), wc, &state) != static_cast<std::size_t>(-1);
}
}  // namespace

void TermView::draw_cell(int x, int y, const Cell& c) {
    const TermStyle s = style_of_attr(c.attr, sixteen_);
    attr_t a = A_NORMAL;
    if (s.bold) a |= A_BOLD;
    if (s.blink) a |= A_BLINK;
    if (!colour_ && mono_reverse(c.attr)) a |= A_REVERSE;
    const short pair = static_cast<short>(colour_ ? s.pair : 0);
    const auto glyph = static_cast<wchar_t>(cp437_to_unicode(c.ch));
    if (glyphs_ != GlyphSet::Unicode && glyph >= 0x80) {
        const char letter = glyphs_ == GlyphSet::LineDrawing ? line_drawing_letter(c.ch) : 0;
        if (letter != 0) {
            // The terminal's own line-drawing character (curses gives ASCII where it has none).
            mvaddch(y, x, NCURSES_ACS(letter) | a | static_cast<chtype>(COLOR_PAIR(pair)));
            return;
        }
        if (glyphs_ == GlyphSet::Ascii || !locale_has(glyph)) {
            mvaddch(y, x, static_cast<chtype>(static_cast<unsigned char>(ascii_glyph(c.ch))) | a |
                              static_cast<chtype>(COLOR_PAIR(pair)));
            return;
        }
    }
    const std::array<wchar_t, 2> text = {glyph, L'\0'};
    cchar_t cc{};
    setcchar(&cc, text.data(), a, pair, nullptr);
    mvadd_wch(y, x, &cc);  // the bottom-right cell reports ERR yet is placed
}

void TermView::show_notice() {
    erase();
    attrset(A_NORMAL);
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows > 0 && cols > 0) {
        mvaddnstr(0, 0, kTooSmallNotice.data(), std::min<int>(cols, static_cast<int>(kTooSmallNotice.size())));
        if (static_cast<int>(kTooSmallNotice.size()) > cols && rows > 1) {
            mvaddnstr(1, 0, kTooSmallNotice.data() + cols,
                      std::min<int>(cols, static_cast<int>(kTooSmallNotice.size()) - cols));
        }
    }
    if (cursor_visibility_ != kCursorHidden) {
        curs_set(kCursorHidden);
        cursor_visibility_ = kCursorHidden;
    }
    wrefresh(stdscr);
}

void TermView::taken_back() {
    set_term(screen_);
    curs_set(kCursorVisible);  // what the terminal shows now; curses must know it to hide it again
    cursor_visibility_ = kCursorVisible;
    cursor_styled_ = false;
    resized();
}

void TermView::resized() {
    set_term(screen_);
    int cols = 0, rows = 0;
    if (terminal_size(size_fd_, cols, rows) && cols > 0 && rows > 0) resize_term(rows, cols);
    getmaxyx(stdscr, rows, cols);
    too_small_ = cols < kCols || rows < kRows;
    shown_valid_ = false;
    clearok(curscr, TRUE);
    erase();
    if (too_small_) show_notice();
}

void TermView::place_cursor() {
    const bool visible = cursor_shown();
    const int want = visible ? kCursorVisible : kCursorHidden;
    if (want != cursor_visibility_) {
        curs_set(want);
        cursor_visibility_ = want;
    }
    if (visible) {
        move(std::clamp(g_screen.cursor_y, 0, kRows - 1), std::clamp(g_screen.cursor_x, 0, kCols - 1));
        leaveok(stdscr, FALSE);
    } else {
        leaveok(stdscr, TRUE);  // a hidden cursor need not be moved about
    }
}

void TermView::reset_cursor_style() {
    set_term(screen_);
    if (cursor_styled_ && send_cursor_style(size_fd_, kStyleDefault)) cursor_styled_ = false;
}

void TermView::progress() {
    if (RealClock().now_us() - last_refresh_us_ >= kProgressIntervalUs) refresh();
}

bool ResizeAwareView::catch_up() {
    act_on_pending_signal();
    const bool resized = take_resize();
    if (take_continued()) {
        view_.taken_back();
        return true;
    }
    if (resized) view_.resized();
    return resized;
}

void ResizeAwareView::refresh() {
    catch_up();
    view_.refresh();
}

void ResizeAwareView::progress() {
    if (catch_up()) {
        view_.refresh();
        return;
    }
    view_.progress();
}

void TermView::refresh() {
    last_refresh_us_ = RealClock().now_us();
    ++refreshes_;
    set_term(screen_);
    if (too_small_) return;  // the notice stays until the window is large enough
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kCols; ++x) {
            const auto i = static_cast<std::size_t>(y * kCols + x);
            const Cell& c = g_screen.cells[i];
            if (shown_valid_ && shown_[i] == c) continue;
            draw_cell(x, y, c);
            shown_[i] = c;
        }
    }
    shown_valid_ = true;
    place_cursor();
    wrefresh(stdscr);
    // A shown cursor is the PC's underline, not the terminal's block; a terminal without the
    // style capability (the Linux console: already an underline) keeps its own.
    if (cursor_visibility_ == kCursorVisible && !cursor_styled_)
        cursor_styled_ = send_cursor_style(size_fd_, kStyleBlinkingUnderline);
}
