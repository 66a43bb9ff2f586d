#include "raster/levels.h"

#include <algorithm>
#include <cstddef>

namespace raster {

namespace {
// A range with a whole middle (0-254, middle 127), so the rest position is exact.
constexpr int kRestLimit = 254;
}  // namespace

double offset_of(const RasterInput& input, Item item) {
    const Level& level = input.items[static_cast<std::size_t>(item)];
    if (level.limit <= 0) return 0.0;
    const double half = level.limit / 2.0;
    return std::clamp((level.value - half) / half, -1.0, 1.0);
}

RasterInput middle_input() {
    RasterInput input;
    for (Level& level : input.items) level = {kRestLimit / 2, kRestLimit};
    return input;
}

}  // namespace raster
