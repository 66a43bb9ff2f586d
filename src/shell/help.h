#pragma once
#include <cstdint>
// The help line on row 23: labels in yellow, keys in light green, on cyan.
void gethelp(std::int16_t helpno);
