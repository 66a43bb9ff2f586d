/*
 * Runs the one drawing routine, draw_picture, against two kinds of Cairo surface: one over a
 * Bitmap's memory and one that streams SVG text. PNG data is made from a finished Bitmap, so
 * draw_bitmap has to come before png_of, while svg_of draws from the input directly. Both encoders
 * collect their output through the same append callback, and failure comes back as an empty
 * result.
 */
#include "raster/paint/cairo_paint.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstring>

#include "raster/paint/draw.h"

namespace raster::paint {

namespace {

// Cairo hands over the encoded data in pieces, in order; closure is the vector that gathers them
// and has to outlive the surface.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void draw_on(cairo_surface_t* surface, const RasterInput& input, int width, int height) {
    cairo_t* cr = cairo_create(surface);
    draw_picture(cr, input, width, height);
    cairo_destroy(cr);
}

}  // namespace

Bitmap draw_bitmap(const RasterInput& input, int width, int height) {
    // Cairo draws straight into the bitmap's own pixels.
    Bitmap out;
    // Cairo sets the row length in bytes, 400 for a width of 100 at four bytes a pixel, and gives
    // -1 for a width it cannot handle.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return out;
    out.pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out.pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        draw_on(surface, input, width, height);
        // Pending drawing has to reach the memory before the pixels are read without Cairo.
        cairo_surface_flush(surface);
        out.width = width;
        out.height = height;
        out.stride = stride;
    } else {
        // The size fields stay unset here too, so a failed surface leaves no pixels behind.
        out.pixels.clear();
    }
    cairo_surface_destroy(surface);
    return out;
}

std::vector<std::uint8_t> png_of(const Bitmap& picture) {
    // Cairo reads the pixels in place; it writes nothing into them.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_ARGB32, picture.width, picture.height,
        picture.stride);
    std::vector<std::uint8_t> bytes;
    const bool ok = cairo_surface_write_to_png_stream(surface, append, &bytes) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) return {};
    return bytes;
}

std::vector<std::uint8_t> svg_of(const RasterInput& input, int width, int height) {
    std::vector<std::uint8_t> bytes;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, &bytes, width, height);
    draw_on(surface, input, width, height);
    // Finishing writes the rest of the document through append, so the status and the bytes are
    // complete only after it.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) return {};
    return bytes;
}

}  // namespace raster::paint
