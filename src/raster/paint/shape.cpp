#include "raster/paint/shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace raster {

namespace {

constexpr double kRasterShare = 0.75;  // of the face's width (or 4/3 of its height)
constexpr double kAspect = 4.0 / 3.0;
constexpr double kSizeStrength = 0.20;
constexpr double kPositionStrength = 0.20;  // of the half size: 10 % of the size
constexpr double kPccStrength = 0.08;
constexpr double kTrapezoidStrength = 0.08;
constexpr double kPinBalanceStrength = 0.05;
constexpr double kParallelogramStrength = 0.06;
constexpr double kCornerStrength = 0.06;
constexpr double kTiltDegrees = 3.0;

}  // namespace

Frame nominal_frame(int width, int height) {
    const double w = std::min(static_cast<double>(width), height * kAspect) * kRasterShare;
    return {width / 2.0, height / 2.0, w / 2.0, w / kAspect / 2.0};
}

Shape::Shape(const RasterInput& input, int width, int height)
    : frame_(nominal_frame(width, height)),
      h_size_(1.0 + kSizeStrength * offset_of(input, Item::HSize)),
      v_size_(1.0 + kSizeStrength * offset_of(input, Item::VSize)),
      h_posi_(kPositionStrength * offset_of(input, Item::HPosi)),
      v_posi_(kPositionStrength * offset_of(input, Item::VPosi)),
      pcc_(kPccStrength * offset_of(input, Item::Pcc)),
      trapezoid_(kTrapezoidStrength * offset_of(input, Item::Trapezoid)),
      pin_balance_(kPinBalanceStrength * offset_of(input, Item::PinBalance)),
      parallelogram_(kParallelogramStrength * offset_of(input, Item::Parallelogram)),
      top_corner_(kCornerStrength * offset_of(input, Item::TopCorner)),
      bottom_corner_(kCornerStrength * offset_of(input, Item::BottomCorner)) {
    const double angle = kTiltDegrees * offset_of(input, Item::Tilt) * std::numbers::pi / 180.0;
    tilt_cos_ = std::cos(angle);
    tilt_sin_ = std::sin(angle);
}

Point Shape::map(double u, double v) const {
    // The line's width at this height: the pincushion bows the sides about mid-height, the
    // trapezoid widens the top against the bottom.
    const double bow = 1.0 - v * v;
    const double width = h_size_ + pcc_ * bow - trapezoid_ * v;
    // The corners: the top or bottom quarter's ends, pulled out or in.
    const double v4 = v * v * v * v;
    const double corner = (v < 0 ? top_corner_ : bottom_corner_) * v4 * u * u * u;
    // Shifts that move the whole line: pin balance bows both sides one way, the
    // parallelogram leans the top against the bottom.
    const double shift = pin_balance_ * bow - parallelogram_ * v;
    const double x = (u * width + corner + shift) * frame_.half_w;
    const double y = v * v_size_ * frame_.half_h;
    // Tilt turns the raster about the tube's centre; the position moves it afterwards.
    const double tx = x * tilt_cos_ - y * tilt_sin_;
    const double ty = x * tilt_sin_ + y * tilt_cos_;
    return {frame_.cx + tx + h_posi_ * frame_.half_w, frame_.cy + ty - v_posi_ * frame_.half_h};
}

}  // namespace raster
