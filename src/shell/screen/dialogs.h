#pragma once
// Pop-ups in bright white on red that put back the cells they cover.
#include <cstdint>

void message(std::int8_t x, std::int8_t y, const char* comment);   // stays 1000 ms
void message2(std::int8_t x, std::int8_t y, const char* comment);  // stays until a key
std::int8_t yes_no(std::int8_t x, std::int8_t y, const char* comment);  // 1 'Y', 0 'N', -1 Esc
std::int16_t user_input(std::int8_t x, std::int8_t y, std::int16_t num, const char* comment);
