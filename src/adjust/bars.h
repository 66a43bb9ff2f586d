#pragma once
// The bar of one adjustment item and the key handler that changes it.
#include <cstdint>

#include "platform/pc/keyboard.h"

// Where the bars stand: the value in columns 37 to 39, the 30-cell bar from column 42, the
// item title from column 52 on the row above; the item at position p has its bar on row 8 + 2p.
inline constexpr int kValueCol = 37;
inline constexpr int kBarCol = 42;
inline constexpr int kBarCells = 30;
inline constexpr int kTitleOffset = 10;  // title column relative to the bar's first column
inline constexpr int kFirstBarRow = 8;
inline constexpr int kBarRowStep = 2;
inline constexpr int bar_row(int position) { return kFirstBarRow + kBarRowStep * position; }

inline constexpr std::uint8_t kItemTitleAttr = 0x30;  // black on cyan, on the box background
inline constexpr std::uint8_t kBarAttr = 0x17;        // light grey on blue
inline constexpr std::uint8_t kBarSelectedAttr = 0x1F; // bright white on blue
inline constexpr std::uint8_t kValueRefusedAttr = 0x9E; // blinking yellow on blue: the monitor refused it

// Bar glyphs of code page 437: full cells, one part cell, then empty cells.
inline constexpr std::uint8_t kBarFull = 0xB0;
inline constexpr std::uint8_t kBarPart = 0xB1;
inline constexpr std::uint8_t kBarEmpty = 0xB2;

// Draws title, bar and "%3d" value of item item_no: the value at column vpxl of bar row vpyt,
// the bar from column vpxr, value and bar in attribute vpcf; a value the monitor refused
// (adjrefused) blinks in yellow.
void badisp(int item_no, int vpxl, int vpyt, int vpxr, int vpcf);
// The same drawing; the screen procedure uses it for the selected bar on each pass.
void bamove(int item_no, int vpxl, int vpyt, int vpxr, int vpcf);

// Fill of a bar in eighths of a cell, 0 to 240. A limit of 0 gives an empty bar; a value
// above its limit gives a full one.
int bar_fill_eighths(int value, int limit);

// Codes as mkeycheck leaves them in kbdval: an extended key's scan code arrives on its own
// read, and the letters G H I K M O P Q give the same codes.
namespace adjkey {
using key_char::kEnter;
using key_char::kEsc;
using key_scan::kDown;
using key_scan::kEnd;
using key_scan::kHome;
using key_scan::kLeft;
using key_scan::kPgDn;
using key_scan::kPgUp;
using key_scan::kRight;
using key_scan::kUp;
}  // namespace adjkey

// Left, Right, Home, End, PgUp and PgDn: the keys that change a value.
bool is_value_key(int code);

// Reads one character with mkeycheck and applies it to adjdat[adjno] or to the selection of
// screen barno. Returns the code, which is also left in kbdval.
int data2keycheck();
