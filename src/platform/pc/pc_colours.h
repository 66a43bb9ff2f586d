#pragma once
// The sixteen colours of the PC text screen by number (a background takes 0 to 7 only), and
// the attribute byte they make: foreground in bits 0-3, background in bits 4-6, blink bit 7.
#include <cstdint>

namespace pc {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;  // bright white
inline constexpr int kBlink = 0x80;  // added to a foreground, the character blinks

constexpr std::uint8_t attr(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x8F));
}
}  // namespace pc
