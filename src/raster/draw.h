#pragma once
// The picture of the tube face, drawn with Cairo on any surface (an image, an SVG file): the
// bezel, the glass, and on it the raster the monitor shows. With a signal the raster carries
// the test pattern: a crosshatch of 16 x 12 squares, a circle, a grey ramp of eight steps and
// the three primaries, bent by the geometry items and lit by the colour items. A full-white
// self raster fills the raster with white; a mode without timing leaves the raster dark with
// the monitor's "NO SIGNAL" box in the middle.
#include <cairo.h>

#include "raster/levels.h"

namespace raster {

void draw_picture(cairo_t* cr, const RasterInput& input, int width, int height);

// Where the pattern's parts stand, in the raster's own coordinates (-1 to 1, v downward), for
// whoever measures the picture: the ramp's steps and the primaries' squares.
inline constexpr int kCrossColumns = 16;
inline constexpr int kCrossRows = 12;
inline constexpr int kRampSteps = 8;
inline constexpr int kRampFirstColumn = 4;  // cells 4 to 11 of the crosshatch
inline constexpr int kRampRow = 8;
inline constexpr int kPrimariesFirstColumn = 5;  // two cells each: red, green, blue
inline constexpr int kPrimariesRow = 3;
inline constexpr double kCircleRadius = 0.9;  // of the raster's half-height

}  // namespace raster
