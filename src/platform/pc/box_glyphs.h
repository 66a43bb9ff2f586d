#pragma once
// The code page 437 bytes of the box lines the screens draw: double and single lines, their
// corners, the tees where a line meets a frame, and the crossing.
#include <cstdint>

namespace cp437 {
constexpr std::uint8_t kDoubleH = 0xCD, kDoubleV = 0xBA;
constexpr std::uint8_t kDoubleTL = 0xC9, kDoubleTR = 0xBB, kDoubleBL = 0xC8, kDoubleBR = 0xBC;
constexpr std::uint8_t kSingleH = 0xC4, kSingleV = 0xB3;
constexpr std::uint8_t kSingleTL = 0xDA, kSingleTR = 0xBF, kSingleBL = 0xC0, kSingleBR = 0xD9;
constexpr std::uint8_t kTeeLeft = 0xC3, kTeeRight = 0xB4, kTeeTop = 0xC2, kTeeBottom = 0xC1;
constexpr std::uint8_t kCross = 0xC5;
}  // namespace cp437
