#pragma once
// What the picture of the raster is made from, as plain values: each adjustment item's value
// and the limit of its range, the monitor's self-raster mode and whether the display mode has
// a timing. The caller fills it from the model file and the monitor; this room knows neither.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace raster {

// The adjustment items the picture answers, by their number in the model's item table.
enum class Item : std::uint8_t {
    HPosi = 0,
    HSize = 1,
    VPosi = 2,
    VSize = 3,
    Pcc = 4,
    Trapezoid = 5,
    PinBalance = 6,
    Parallelogram = 7,
    TopCorner = 8,
    BottomCorner = 9,
    Contrast = 12,
    Brightness = 13,
    RDrive = 15,
    GDrive = 16,
    BDrive = 17,
    SubContrast = 18,
    RBias = 19,
    GBias = 20,
    BBias = 21,
    SubBright = 22,
    Tilt = 24,
};
inline constexpr int kItems = 27;  // items 0 to 26, as the adjustment screens have them

// One item: its value and the top of its range (the range is 0 to limit).
struct Level {
    int value = 0;
    int limit = 0;
};

// What the monitor shows by itself: the test pattern, or a full white raster.
enum class SelfRaster : std::uint8_t { Pattern, FullWhite };

struct RasterInput {
    std::array<Level, kItems> items{};
    SelfRaster self_raster = SelfRaster::Pattern;
    bool signal = true;  // false: the display mode has no timing, the monitor shows "NO SIGNAL"
};

// The item's place in its range about the middle: -1 at 0, 0 at half the limit, +1 at the
// limit, clamped to -1..1. An item without a range (limit 0) stands at 0.
inline double offset_of(const RasterInput& input, Item item) {
    const Level& level = input.items[static_cast<std::size_t>(item)];
    if (level.limit <= 0) return 0.0;
    const double half = level.limit / 2.0;
    return std::clamp((level.value - half) / half, -1.0, 1.0);
}

// Every item in the middle of a 0-255 range: the picture's rest position.
RasterInput middle_input();

}  // namespace raster
