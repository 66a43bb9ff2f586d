/*
 * Holds the bar screens' shared globals and their return to start values; a global added here
 * needs its start value in adjust_state_reset too.
 */
#include "adjust/state.h"

int adjno = 0;
int barno = 0;
std::array<int, kAdjSlots> adjdat{};
std::array<int, kAdjSlots> adjport{};
std::array<int, kAdjSlots> adjportold{};
namespace {
// Position of the last item on each screen.
constexpr std::array<int, kAdjSlots> kLastPositions{5, 5, 2, 3, 4, 2};
}  // namespace
std::array<int, kAdjSlots> adjportmax = kLastPositions;


int adjpresses = 1;
std::array<bool, kAdjSlots> adjrefused{};

int mode_no = 1;
std::int16_t colour_no = 0;

void adjust_state_reset() {
    adjno = 0;
    barno = 0;
    adjdat = {};
    adjport = {};
    adjportold = {};
    // Restored, not zeroed: a 0 would leave a screen with one position.
    adjportmax = kLastPositions;
    adjpresses = 1;
    adjrefused = {};
    mode_no = 1;
    colour_no = 0;
}
