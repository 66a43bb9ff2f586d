#pragma once
// Grid tables, the field editor and the two table editors.
#include <cstdint>

void Text_Tag(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray);
void change_attr(int x, int y, int num, std::uint8_t attr);
std::uint8_t Iedit(int x, int y, std::int16_t* val, int len, int radix);
int adj_info();
int edid_info();
