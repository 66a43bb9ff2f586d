// The picture as the drawing module makes it.
#include "raster/picture.h"

#include <charconv>
#include <cstring>

namespace raster {

namespace {

// The whole text must be the number: from_chars skips no leading space, and the end check turns
// away what is left over, so "640px" fails. A minus sign does parse, but the range check then
// refuses it.
bool parse_side(std::string_view text, int& side) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
    return ec == std::errc{} && end == text.data() + text.size() && side >= kMinSide && side <= kMaxSide;
}

const Painter* loaded_painter() {
    std::string why;
    return painter(why);
}

}  // namespace

std::optional<Size> parse_size(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    Size size;
    // The split is at the first x, so "640x480x2" leaves "480x2" for the height, which fails on
    // its leftover "x2". An empty side, as in "x480", fails too.
    if (!parse_side(text.substr(0, x), size.width) || !parse_side(text.substr(x + 1), size.height))
        return std::nullopt;
    return size;
}

Picture::Picture(const RasterInput& input, Size size) {
    if (const Painter* p = loaded_painter()) bitmap_ = p->draw(input, size.width, size.height);
}

Pixel Picture::at(int x, int y) const {
    // One native 32-bit word a pixel, opaque, red in bits 16-23.
    const std::uint8_t* row = data() + static_cast<std::ptrdiff_t>(y) * stride();
    std::uint32_t word = 0;
    // Copied out rather than read through a cast pointer, since a byte buffer promises no
    // alignment for a 32-bit word. The caller keeps x and y inside the picture.
    std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
    return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word)};
}

std::vector<std::uint8_t> Picture::png() const {
    const Painter* p = loaded_painter();
    if (p == nullptr || bitmap_.pixels.empty()) return {};
    return p->png(bitmap_);
}

std::vector<std::uint8_t> svg_of(const RasterInput& input, Size size) {
    const Painter* p = loaded_painter();
    if (p == nullptr) return {};
    return p->svg(input, size.width, size.height);
}

}  // namespace raster
