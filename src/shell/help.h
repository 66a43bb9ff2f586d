#pragma once
#include <cstdint>
// The help line on row 23: labels in yellow, keys in light green, on cyan.
void gethelp(std::int16_t helpno);
// While the records are offline, the help box's bottom edge says so, with how many items
// wait at that moment. Tests: no notice drawn yet.
void reset_records_notice();
