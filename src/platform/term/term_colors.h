#pragma once
// PC text attributes on a curses terminal. PC colour numbers are not ANSI numbers (PC 1 blue
// is ANSI 4, PC 4 red is ANSI 1, PC 3 cyan is ANSI 6, PC 6 brown is ANSI 3). With 16 colours
// the bright foregrounds are colours 8-15; with 8 they are bold. Bit 7 is blink.
#include <cstdint>

inline constexpr int kPcColours = 16;
inline constexpr int kBackgrounds = 8;
// Colour pairs the 16-colour scheme needs (16 foregrounds on 8 backgrounds).
inline constexpr int kPairs16 = kPcColours * kBackgrounds;
// The 8-colour scheme: all 64 combinations in 64 pairs, pair 0 included.
inline constexpr int kPairs8 = kBackgrounds * kBackgrounds;

// ANSI number (0-7) of a PC colour's base hue (0-7).
int pc_to_ansi(int pc_colour);

struct TermStyle {
    int pair = 0;        // colour pair number
    int fg = 7;          // foreground colour number on the terminal (0-15 with 16 colours, else 0-7)
    int bg = 0;          // background colour number (0-7)
    bool bold = false;   // bright foreground on an 8-colour terminal
    bool blink = false;  // attribute bit 7
};

// The pair of a terminal foreground and background: ANSI white on black is pair 0, and
// `foregrounds` (16, or 8 on an 8-colour terminal) pairs per background.
inline constexpr int kAnsiWhite = 7;  // pair 0's assumed foreground; the XOR moves it to pair 0
constexpr int colour_pair(int fg, int bg, int foregrounds) { return bg * foregrounds + (fg ^ kAnsiWhite); }

// The style of a PC attribute. The pair numbers put ANSI white on black (what pair 0 is
// assumed to be) at 0, so every combination has a pair even when there are only 64.
TermStyle style_of_attr(std::uint8_t attr, bool sixteen_colours);

// On a terminal without colours: whether a cell is shown in reverse video. The highlights
// of the screens (the current menu bar and pull-down item on green and magenta, the
// editors' cursor cell on green) stand out; everything else is normal video.
bool mono_reverse(std::uint8_t attr);
