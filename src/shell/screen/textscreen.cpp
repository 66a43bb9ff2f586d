/*
 * Draws boxes, saves and restores cells, and reads keys on top of the cell screen. Two coordinate
 * systems meet here: box and GotoXY count from 0 over the whole screen, Text_Box and Text_Hline
 * from 1 inside the current window. box and clear_area leave their colours set for what is drawn
 * next. save and restore work as a pair on one buffer.
 */
#include "shell/screen/textscreen.h"

#include <cstdio>
#include <new>

#include "platform/pc/box_glyphs.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"

std::int16_t kbdval = 0;
std::uint8_t kbdvalin = 0;
std::uint8_t kbdvalup = 0;

void mkeycheck_reset() {
    kbdval = 0;
    kbdvalin = 0;
    kbdvalup = 0;
}

namespace {
using cp437::kDoubleH, cp437::kDoubleV, cp437::kDoubleTL, cp437::kDoubleTR, cp437::kDoubleBL, cp437::kDoubleBR;
using cp437::kSingleH, cp437::kSingleV, cp437::kSingleTL, cp437::kSingleTR, cp437::kSingleBL, cp437::kSingleBR;
using cp437::kTeeLeft, cp437::kTeeRight;

void put_at(int x, int y, std::uint8_t ch) {
    GotoXY(x, y);
    put_char(ch);
}

void put_in_window(int x, int y, std::uint8_t ch) {
    goto_window(x, y);
    put_char(ch);
}
}  // namespace

int VideoMode() { return video_mode(); }

void SetSegment() {
    int m = VideoMode();
    // Modes 2 and 3 are 80-column text on a colour adapter, 7 on a monochrome one; the 40-column
    // modes 0 and 1 are refused too.
    if (m == 2 || m == 3 || m == 7) return;
    std::fputs("\n\tVideo must be in 80 column text mode.\n", stdout);
    std::fflush(stdout);
    exit_program(1);
}

void Cls() {
    for (Cell& c : g_screen.cells) c = Cell{' ', 0x07};
}

void GotoXY(int x, int y) { set_cursor(x, y); }

void SizeCursor(int start, int end) {
    set_cursor_shape(static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(end));
}

void cursor_off() { SizeCursor(0x20, 8); }
void cursor_on() { SizeCursor(6, 7); }

void box(int blc, int bbc, int bpxl, int bpyt, int bpxr, int bpyb) {
    set_foreground(blc);
    set_background(bbc);
    for (int c = bpxl + 1; c <= bpxr - 1; ++c) {
        put_at(c, bpyt, kDoubleH);
        for (int r = bpyt + 1; r <= bpyb - 1; ++r) put_at(c, r, ' ');
        put_at(c, bpyb, kDoubleH);
    }
    for (int r = bpyt + 1; r <= bpyb - 1; ++r) {
        put_at(bpxl, r, kDoubleV);
        put_at(bpxr, r, kDoubleV);
    }
    put_at(bpxl, bpyt, kDoubleTL);
    put_at(bpxl, bpyb, kDoubleBL);
    put_at(bpxr, bpyt, kDoubleTR);
    put_at(bpxr, bpyb, kDoubleBR);
}

void save(int left, int top, int right, int bottom, SaveBuffer& buffer) {
    try {
        buffer = copy_out(left, top, right, bottom);
    } catch (const std::bad_alloc&) {
        exit_program(0);
    }
}

// The buffer holds the cells but not their corners, so the caller must pass the ones it gave to
// save.
void restore(int left, int top, int right, int bottom, SaveBuffer& buffer) {
    copy_in(left, top, right, bottom, buffer);
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    SaveBuffer().swap(buffer);
}

void Text_Box(int x1, int y1, int x2, int y2) {
    put_in_window(x1, y1, kSingleTL);
    for (int c = x1 + 1; c <= x2 - 1; ++c) put_in_window(c, y1, kSingleH);
    put_in_window(x2, y1, kSingleTR);
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
        put_in_window(x1, r, kSingleV);
        put_in_window(x2, r, kSingleV);
    }
    put_in_window(x1, y2, kSingleBL);
    for (int c = x1 + 1; c <= x2 - 1; ++c) put_in_window(c, y2, kSingleH);
    put_in_window(x2, y2, kSingleBR);
}

// The right tee goes one column past x2: across a Text_Box from column 1 to 20, pass 1 and 19.
void Text_Hline(int x1, int y1, int x2) {
    put_in_window(x1, y1, kTeeLeft);
    for (int c = x1 + 1; c <= x2; ++c) put_in_window(c, y1, kSingleH);
    put_in_window(x2 + 1, y1, kTeeRight);
}

// An extended key takes two calls, the first returning 0 and the second its scan code.
// scan_code_next is asked before the read, since the read takes the byte it tells about.
int mkeycheck() {
    // The second half of an extended key is a scan code, not a letter: upper-cased, Alt+2
    // (0x79) would answer 'Y' and Alt+F4 (0x6B) would act as Left ('K').
    const bool scan = scan_code_next();
    int ch = read_char() & 0xFF;
    kbdvalin = static_cast<std::uint8_t>(ch);
    kbdvalup = static_cast<std::uint8_t>((!scan && ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch);
    // A byte above 0x7F stays as it is: folded into ASCII it would act as a control key
    // (0x8D as Enter, 0xD9 as 'Y', 0xB0 as '0'); as it is, no screen gives it a meaning.
    kbdval = static_cast<std::int16_t>(kbdvalup);
    return kbdval;
}

// The corners count from 0 but set_window counts from 1: 0,4,78,21 becomes 1,5,79,22. Without
// full_window at the end, later window output would stay confined to the rectangle.
void clear_area(int left, int top, int right, int bottom, int bg) {
    set_window(left + 1, top + 1, right + 1, bottom + 1);
    set_background(bg);
    clear_window();
    full_window();
}
