/*
 * Drawing ends in the cells of g_screen; nothing here writes to a terminal. Text passes through
 * emit, which writes at the cursor and then moves it, wrapping and scrolling inside the current
 * window, while put_cell and the rectangle copies address cells directly and leave the cursor
 * alone. Windows and rectangles count from 1, cells and the cursor from 0, hence the - 1 at each
 * crossing.
 */
#include "platform/pc/screen.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/pc/speaker.h"

using namespace screen_geom;

CellScreen g_screen;

void screen_reset() { g_screen = CellScreen{}; }

Cell& cell_at(int x, int y) {
    static Cell scratch;
    if (x < 0 || x >= kCols || y < 0 || y >= kRows) {
        // The scratch cell is shared, so it is blanked at each use: a read off the screen gets a
        // default cell, not the last stray write.
        scratch = Cell{};
        return scratch;  // writes off the screen go nowhere
    }
    return g_screen.cells[static_cast<std::size_t>(y * kCols + x)];
}

void put_cell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    Cell& c = cell_at(x, y);
    c.ch = ch;
    c.attr = attr;
}

void set_cell_attr(int x, int y, std::uint8_t attr) { cell_at(x, y).attr = attr; }

int video_mode() { return g_screen.video_mode; }

void set_cursor(int x, int y) {
    g_screen.cursor_x = x;
    g_screen.cursor_y = y;
}

void set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    g_screen.cursor_start = start;
    g_screen.cursor_end = end;
}

bool cursor_shown() {
    return (g_screen.cursor_start & 0x20) == 0 && g_screen.cursor_start <= g_screen.cursor_end;
}

void set_attr(std::uint8_t attr) { g_screen.attr = attr; }
std::uint8_t current_attr() { return g_screen.attr; }

void set_foreground(int c) {
    // The blink bit comes from c, so a plain colour also ends blinking: attr 0x9E with c = 7
    // becomes 0x17.
    g_screen.attr = static_cast<std::uint8_t>((g_screen.attr & 0x70) | (c & 0x8F));
}

void set_background(int c) {
    // Masked after the shift so that a colour above 7 cannot set the blink bit: c = 9 gives 0x10,
    // blue.
    g_screen.attr = static_cast<std::uint8_t>((g_screen.attr & 0x8F) | ((c << 4) & 0x70));
}

bool set_window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kCols || bottom > kRows || right < left || bottom < top)
        return false;
    g_screen.window = TextWindow{left, top, right, bottom};
    set_cursor(left - 1, top - 1);
    return true;
}

TextWindow current_window() { return g_screen.window; }

void full_window() { set_window(1, 1, kCols, kRows); }

void clear_window() {
    const TextWindow& w = g_screen.window;
    for (int y = w.top - 1; y < w.bottom; ++y)
        for (int x = w.left - 1; x < w.right; ++x) put_cell(x, y, ' ', g_screen.attr);
    set_cursor(w.left - 1, w.top - 1);
}

void goto_window(int x, int y) {
    const TextWindow& w = g_screen.window;
    int ax = w.left - 1 + x - 1;
    int ay = w.top - 1 + y - 1;
    // In a window of columns 10 to 20, x = 12 gives ax = 20, past the last column 19, and the
    // cursor stays where it was.
    if (ax < w.left - 1 || ax > w.right - 1 || ay < w.top - 1 || ay > w.bottom - 1) return;
    set_cursor(ax, ay);
}

namespace {

// Move the window's contents up one row and clear its bottom row in the current attribute.
void scroll_window_up() {
    const TextWindow& w = g_screen.window;
    // Goes from the top down so that each row is read before it is overwritten; in a one-row
    // window nothing moves and the row is just cleared.
    for (int y = w.top - 1; y < w.bottom - 1; ++y)
        for (int x = w.left - 1; x < w.right; ++x) cell_at(x, y) = cell_at(x, y + 1);
    for (int x = w.left - 1; x < w.right; ++x) put_cell(x, w.bottom - 1, ' ', g_screen.attr);
}

// Advance the cursor one cell within the window: wrap at the right edge, scroll below the bottom.
void advance_cursor() {
    const TextWindow& w = g_screen.window;
    ++g_screen.cursor_x;
    if (g_screen.cursor_x > w.right - 1) {
        g_screen.cursor_x = w.left - 1;
        ++g_screen.cursor_y;
        // In the full window a character at (79, 24) takes the cursor to (0, 25), so the screen
        // scrolls at once and the cursor ends at (0, 24).
        if (g_screen.cursor_y > w.bottom - 1) {
            g_screen.cursor_y = w.bottom - 1;
            scroll_window_up();
        }
    }
}

// Only 7 is special: a line feed or carriage return is stored in a cell like other bytes.
void emit(std::uint8_t ch, bool keep_attr) {
    if (ch == 7) {
        bell();
        return;
    }
    Cell& c = cell_at(g_screen.cursor_x, g_screen.cursor_y);
    c.ch = ch;
    if (!keep_attr) c.attr = g_screen.attr;
    advance_cursor();
}

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    // This pass only measures, and it uses up its argument list, hence the copy; a negative result
    // (an error) gives an empty string.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    return out;
}

}  // namespace

void put_char(std::uint8_t ch) { emit(ch, false); }

void put_text(std::string_view text) {
    for (char c : text) emit(static_cast<std::uint8_t>(c), false);
}

void put_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    put_text(s);
}

std::vector<Cell> copy_out(int left, int top, int right, int bottom) {
    std::vector<Cell> out;
    if (right < left || bottom < top) return out;
    out.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
    // Positions off the screen give default cells, so the result keeps its full size and fits
    // copy_in with the same corners.
    for (int y = top - 1; y < bottom; ++y)
        for (int x = left - 1; x < right; ++x) out.push_back(cell_at(x, y));
    return out;
}

void copy_in(int left, int top, int right, int bottom, const std::vector<Cell>& cells) {
    std::size_t i = 0;
    // A vector that is too short ends the copy early and leaves the rest of the rectangle as it
    // was.
    for (int y = top - 1; y < bottom; ++y)
        for (int x = left - 1; x < right && i < cells.size(); ++x) cell_at(x, y) = cells[i++];
}

void stdout_text(std::string_view text) {
    for (char c : text) emit(static_cast<std::uint8_t>(c), true);
}

void stdout_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    stdout_text(s);
}
