/*
 * Splits a PC attribute byte into terminal colours, a curses pair and flags, or a reverse-video
 * choice for monochrome.
 */
#include "platform/term/term_colors.h"

#include <array>

namespace {
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 0x08;
constexpr int kBlinkBit = 0x80;
}  // namespace

// The mask drops the bright bit, so callers may pass all four foreground bits.
int pc_to_ansi(int pc_colour) { return kPcToAnsi[static_cast<std::size_t>(pc_colour & 7)]; }

TermStyle style_of_attr(std::uint8_t attr, bool sixteen_colours) {
    TermStyle s;
    const int pc_fg = attr & 0x0F;
    const int pc_bg = (attr >> 4) & 0x07;
    const bool bright = (pc_fg & kBrightBit) != 0;
    s.bg = pc_to_ansi(pc_bg);
    s.blink = (attr & kBlinkBit) != 0;
    if (sixteen_colours) {
        s.fg = pc_to_ansi(pc_fg) + (bright ? 8 : 0);
        // Attribute 0x1E: fg 3 + 8 = 11, bg 4, pair 4 * 16 + (11 ^ 7) = 76.
        s.pair = colour_pair(s.fg, s.bg, kPcColours);
    } else {
        s.fg = pc_to_ansi(pc_fg);
        s.bold = bright;
        s.pair = colour_pair(s.fg, s.bg, kBackgrounds);
    }
    return s;
}

bool mono_reverse(std::uint8_t attr) {
    constexpr int kPcGreen = 2, kPcMagenta = 5;
    // Without blink: 0xA0 still gives 2.
    const int bg = (attr >> 4) & 0x07;
    return bg == kPcGreen || bg == kPcMagenta;
}
