#pragma once
// The picture drawn with Cairo: into pixels, a PNG file or an SVG file, from one drawing.
#include <cstdint>
#include <vector>

#include "raster/levels.h"
#include "raster/painter.h"

namespace raster::paint {

Bitmap draw_bitmap(const RasterInput& input, int width, int height);
std::vector<std::uint8_t> png_of(const Bitmap& picture);
std::vector<std::uint8_t> svg_of(const RasterInput& input, int width, int height);

}  // namespace raster::paint
