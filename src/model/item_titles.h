#pragma once
// The adjustment items' titles by item number, as the bar screens show them and the commands
// name the fields: one table both read. Items 28 and up have none.
#include <array>

inline constexpr int kItemTitleSlots = 35;
inline constexpr std::array<const char*, kItemTitleSlots> kItemTitles{
    " H-POSI ",      " H-SIZE ",        " V-POSI ",      " V-SIZE ",       " S_PCC ",
    " TRAPEZOID ",   " PIN BALANCE ",   " PARALLELOGRAM ", " TOP CORNER ", " BOTTOM CORNER ",
    " H MOIRE ",     " V MOIRE ",       " CONTRAST ",    " BRIGHTNESS ",   " ABL ",
    " R-DRIVE ",     " G-DRIVE ",       " B-DRIVE ",     " SUB CONTRAST ", " R-BIAS ",
    " G-BIAS ",      " B-BIAS ",        " SUB BRIGHT ",  " G2_ADJ",        " TILT ",
    " High Voltage ", " Hsize PWM ",    " DEGAUSSING ",
};
