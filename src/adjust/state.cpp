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

std::array<const char*, kAdjSlots> adjtitle{
    " H-POSI ",      " H-SIZE ",        " V-POSI ",      " V-SIZE ",       " S_PCC ",
    " TRAPEZOID ",   " PIN BALANCE ",   " PARALLELOGRAM ", " TOP CORNER ", " BOTTOM CORNER ",
    " H MOIRE ",     " V MOIRE ",       " CONTRAST ",    " BRIGHTNESS ",   " ABL ",
    " R-DRIVE ",     " G-DRIVE ",       " B-DRIVE ",     " SUB CONTRAST ", " R-BIAS ",
    " G-BIAS ",      " B-BIAS ",        " SUB BRIGHT ",  " G2_ADJ",        " TILT ",
    " High Voltage ", " Hsize PWM ",    " DEGAUSSING ",
};

int mode_no = 1;
std::int16_t colour_no = 0;

void adjust_state_reset() {
    adjno = 0;
    barno = 0;
    adjdat = {};
    adjport = {};
    adjportold = {};
    adjportmax = kLastPositions;
    mode_no = 1;
    colour_no = 0;
}
