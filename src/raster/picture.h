#pragma once
// The picture as pixels, a PNG file or an SVG file, all from the one drawing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/levels.h"
#include "raster/painter.h"

namespace raster {

inline constexpr int kDefaultWidth = 640;
inline constexpr int kDefaultHeight = 480;
inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 8192;

struct Size {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
};
// "WxH" with each side kMinSide to kMaxSide pixels.
std::optional<Size> parse_size(std::string_view text);

struct Pixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A drawn picture in memory (opaque 32-bit pixels). Without the drawing module it has no
// pixels (width and height 0) and no PNG.
class Picture {
public:
    Picture(const RasterInput& input, Size size);
    int width() const { return bitmap_.width; }
    int height() const { return bitmap_.height; }
    Pixel at(int x, int y) const;
    // The pixels as rows of B, G, R, A bytes (A always 255), `stride()` bytes a row.
    const std::uint8_t* data() const { return bitmap_.pixels.data(); }
    int stride() const { return bitmap_.stride; }
    const Bitmap& bitmap() const { return bitmap_; }
    // The picture as a PNG file's bytes; empty when Cairo could not make them.
    std::vector<std::uint8_t> png() const;

private:
    Bitmap bitmap_;
};

// The picture as an SVG file's bytes; empty when Cairo could not make them.
std::vector<std::uint8_t> svg_of(const RasterInput& input, Size size);

}  // namespace raster
