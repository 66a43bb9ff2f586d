#pragma once
// The test pattern's layout, for the drawing and for whoever measures the picture.

namespace raster {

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
