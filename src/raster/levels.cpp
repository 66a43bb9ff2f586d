#include "raster/levels.h"

namespace raster {

namespace {
// A range with a whole middle (0-254, middle 127), so the rest position is exact.
constexpr int kRestLimit = 254;
}  // namespace

RasterInput middle_input() {
    RasterInput input;
    for (Level& level : input.items) level = {kRestLimit / 2, kRestLimit};
    return input;
}

}  // namespace raster
