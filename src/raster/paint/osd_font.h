#pragma once
// The monitor's own on-screen lettering: a 5 x 7 dot font for the few words it shows.
#include <array>
#include <string_view>

namespace raster {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
using Glyph = std::array<std::string_view, kGlyphHeight>;  // rows, '#' a lit dot

// The glyph of an upper-case letter the font has; a blank glyph for anything else.
const Glyph& osd_glyph(char c);

}  // namespace raster
