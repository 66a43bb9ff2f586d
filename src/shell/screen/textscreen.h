#pragma once
// The system's own screen and keyboard routines, on top of the platform's cell screen.
#include <cstdint>
#include <vector>

#include "platform/pc/screen.h"

// Video mode check at start-up: anything but an 80-column text mode ends the program (status 1).
void SetSegment();
int VideoMode();

void Cls();                                 // 2000 spaces in 0x07, directly
void GotoXY(int x, int y);                  // 0-based absolute
void SizeCursor(int start, int end);
void cursor_off();
void cursor_on();

// Double-line box, 0-based corners, in foreground blc on background bbc; clears its inside.
void box(int blc, int bbc, int bpxl, int bpyt, int bpxr, int bpyb);

// A saved rectangle of cells (1-based corners). `save` reserves it, `restore` puts it back
// and gives it up. Memory that cannot be had ends the program with status 0.
using SaveBuffer = std::vector<Cell>;
void save(int left, int top, int right, int bottom, SaveBuffer& buffer);
void restore(int left, int top, int right, int bottom, SaveBuffer& buffer);

void Text_Box(int x1, int y1, int x2, int y2);  // single-line box, 1-based within the window
void Text_Hline(int x1, int y1, int x2);        // separator across a Text_Box

// The shared key reader and its globals.
extern std::int16_t kbdval;   // last character, upper-cased; above 0x7F as it came
extern std::uint8_t kbdvalin; // last character as read
extern std::uint8_t kbdvalup; // last character upper-cased
int mkeycheck();
void mkeycheck_reset();  // the three globals back to 0

// Clear a 0-based rectangle to spaces on background colour bg (keeping the current
// foreground), then make the whole screen the current window again.
void clear_area(int left, int top, int right, int bottom, int bg);
