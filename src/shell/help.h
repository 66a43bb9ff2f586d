#pragma once
#include <cstdint>
// The help line on row 23: labels in yellow, keys in light green, on cyan.
void gethelp(std::int16_t helpno);
// While the records are offline, the help box says so once, with how many items wait.
// Tests: the notice not yet told.
void reset_records_notice();
