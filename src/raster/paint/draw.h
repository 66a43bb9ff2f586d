#pragma once
// The picture of the tube face, drawn with Cairo on any surface (an image, an SVG file): the
// bezel, the glass, and on it the raster the monitor shows. With a signal the raster carries
// the test pattern: a crosshatch of 16 x 12 squares, a circle, a grey ramp of eight steps and
// the three primaries, bent by the geometry items and lit by the colour items. A full-white
// self raster fills the raster with white; a mode without timing leaves the raster dark with
// the monitor's "NO SIGNAL" box in the middle.
#include <cairo.h>

#include "raster/levels.h"
#include "raster/pattern.h"

namespace raster {

void draw_picture(cairo_t* cr, const RasterInput& input, int width, int height);

}  // namespace raster
