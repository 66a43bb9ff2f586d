#pragma once
// Grid tables, the field editor and the two table editors.
#include <cstdint>

// A ruled grid of xnum columns and ynum row bands, top-left corner at (x, y), 0-based.
// xarray[k] is the inner width of column k, yarray[k] the inner height of band k. Every
// character goes through the console output in the current attribute; the cells between
// the bars are not written, so the caller clears the grid's rectangle first.
void Text_Tag(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray);
void Text_Fline(int x, int y, int xnum, const std::int16_t* xarray);
void Text_Mline(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray);
void Text_Eline(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray);

// Offset of column k's first inner cell from the grid's left edge: 1 for column 0, then
// each column's width plus its boundary.
int column_offset(int k, const std::int16_t* xarray);

// Gives the num cells (x, y)..(x+num-1, y) the background and blink of attr, keeping each
// cell's foreground and character.
void change_attr(int x, int y, int num, std::uint8_t attr);

// Edits *val in a field of len cells (1 to 14) at (x, y), in radix 16 or 10, in the current
// attribute. Returns 1 after Enter (value stored), 0xFF after Esc (value unchanged).
inline constexpr std::uint8_t kIeditStored = 1;
inline constexpr std::uint8_t kIeditCancelled = 0xFF;
std::uint8_t Iedit(int x, int y, std::int16_t* val, int len, int radix);

// The ADJ. INFO and EDID INFO table editors; both return 1.
int adj_info();
int edid_info();
