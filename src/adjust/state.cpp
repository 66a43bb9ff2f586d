#include "adjust/state.h"

int adjno = 0;
int barno = 0;
std::array<int, kAdjSlots> adjdat{};
std::array<int, kAdjSlots> adjport{};
std::array<int, kAdjSlots> adjportold{};
std::array<int, kAdjSlots> adjportmax{5, 5, 2, 3, 4, 2};

std::array<const char*, kAdjSlots> adjtitle{
    " H-POSI ",      " H-SIZE ",        " V-POSI ",      " V-SIZE ",       " S_PCC ",
    " TRAPEZOID ",   " PIN BALANCE ",   " PARALLELOGRAM ", " TOP CORNER ", " BOTTOM CORNER ",
    " H MOIRE ",     " V MOIRE ",       " CONTRAST ",    " BRIGHTNESS ",   " ABL ",
    " R-DRIVE ",     " G-DRIVE ",       " B-DRIVE ",     " SUB CONTRAST ", " R-BIAS ",
    " G-BIAS ",      " B-BIAS ",        " SUB BRIGHT ",  " G2_ADJ",        " TILT ",
    " High Voltage ", " Hsize PWM ",    " DEGAUSSING ",
};

int mode_no = 1;
