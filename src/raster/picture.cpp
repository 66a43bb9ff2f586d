#include "raster/picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <charconv>
#include <cstring>

#include "raster/draw.h"

namespace raster {

namespace {

bool parse_side(std::string_view text, int& side) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
    return ec == std::errc{} && end == text.data() + text.size() && side >= kMinSide && side <= kMaxSide;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void draw_on(cairo_surface_t* surface, const RasterInput& input, Size size) {
    cairo_t* cr = cairo_create(surface);
    draw_picture(cr, input, size.width, size.height);
    cairo_destroy(cr);
}

}  // namespace

std::optional<Size> parse_size(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    Size size;
    if (!parse_side(text.substr(0, x), size.width) || !parse_side(text.substr(x + 1), size.height))
        return std::nullopt;
    return size;
}

void Picture::Release::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

Picture::Picture(const RasterInput& input, Size size)
    : size_(size), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height)) {
    draw_on(surface_.get(), input, size);
    cairo_surface_flush(surface_.get());
}

const std::uint8_t* Picture::data() const { return cairo_image_surface_get_data(surface_.get()); }

int Picture::stride() const { return cairo_image_surface_get_stride(surface_.get()); }

Pixel Picture::at(int x, int y) const {
    // One native 32-bit word a pixel, opaque, red in bits 16-23.
    const std::uint8_t* row = data() + static_cast<std::ptrdiff_t>(y) * stride();
    std::uint32_t word = 0;
    std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
    return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word)};
}

std::vector<std::uint8_t> Picture::png() const {
    std::vector<std::uint8_t> bytes;
    if (cairo_surface_write_to_png_stream(surface_.get(), append, &bytes) != CAIRO_STATUS_SUCCESS) return {};
    return bytes;
}

std::vector<std::uint8_t> svg_of(const RasterInput& input, Size size) {
    std::vector<std::uint8_t> bytes;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, &bytes, size.width, size.height);
    draw_on(surface, input, size);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) return {};
    return bytes;
}

}  // namespace raster
