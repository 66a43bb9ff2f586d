#pragma once
// Where the beam draws: the raster's shape on the tube face as the geometry items bend it.
// A point of the picture (u, v from -1 to 1 across the raster, v downward) lands at a pixel
// of a picture of the given size. At every item's middle the raster is a 4:3 rectangle in
// the middle of the face, three quarters of its width; each item acts about its middle,
// growing steadily with its value, up to these strengths at the ends of its range:
//   H-SIZE, V-SIZE      width, height +-20 %
//   H-POSI, V-POSI      +-10 % of the raster's width or height (higher: right, up)
//   S_PCC               sides bowed by +-8 % of the half-width at mid-height (higher: outward)
//   TRAPEZOID           top +-8 % wider than the middle, bottom as much narrower
//   PIN BALANCE         sides bowed the same way by +-5 % (higher: to the right)
//   PARALLELOGRAM       top shifted +-6 %, bottom the other way (higher: top to the right)
//   TOP/BOTTOM CORNER   corners pulled +-6 % outward (higher) or inward
//   TILT                turned +-3 degrees (higher: clockwise)
// The figures are chosen to be seen, not taken from a tube: the picture is illustrative.
#include "raster/levels.h"

namespace raster {

struct Point {
    double x = 0;
    double y = 0;
};

// The nominal raster inside a picture of width x height pixels: its centre and half sizes.
struct Frame {
    double cx = 0;
    double cy = 0;
    double half_w = 0;
    double half_h = 0;
};
Frame nominal_frame(int width, int height);

class Shape {
public:
    Shape(const RasterInput& input, int width, int height);
    // The pixel where the pattern's point (u, v) lands.
    Point map(double u, double v) const;
    const Frame& frame() const { return frame_; }

private:
    Frame frame_;
    double h_size_, v_size_, h_posi_, v_posi_, pcc_, trapezoid_, pin_balance_, parallelogram_;
    double top_corner_, bottom_corner_, tilt_cos_, tilt_sin_;
};

}  // namespace raster
