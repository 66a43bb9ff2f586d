#include "editors/editors.h"

#include "platform/pc/screen.h"

namespace {
constexpr std::uint8_t kBackgroundBits = 0xF0;  // background colour and blink
constexpr std::uint8_t kForegroundBits = 0x0F;
}  // namespace

void change_attr(int x, int y, int num, std::uint8_t attr) {
    // Cells past the right edge are left alone rather than spilling into the next row.
    for (int i = 0; i < num && x + i < screen_geom::kCols; ++i) {
        Cell& c = cell_at(x + i, y);
        c.attr = static_cast<std::uint8_t>((c.attr & kForegroundBits) | (attr & kBackgroundBits));
    }
}
