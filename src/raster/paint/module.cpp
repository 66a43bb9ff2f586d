// The painting module's one entry: its table of functions, looked up by name.
#include "raster/paint/cairo_paint.h"
#include "raster/paint/chafa_paint.h"

namespace {

const raster::Painter kPainter{
    raster::paint::draw_bitmap, raster::paint::png_of, raster::paint::svg_of,
    raster::paint::term_kind,   raster::paint::term_text,
};

}  // namespace

extern "C" const raster::Painter* iicadj_raster_painter() { return &kPainter; }
