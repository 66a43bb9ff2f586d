#pragma once
// The light the tube gives for a video level: each gun's beam is the level times its gain
// plus its offset, cut off at zero and saturating at full, added to the light of the unlit
// glass. About each item's middle, at the ends of its range:
//   CONTRAST       gain of all three guns x(1 +- 0.30)
//   SUB CONTRAST   gain of all three guns x(1 +- 0.15)
//   R/G/B-DRIVE    gain of the one gun x(1 +- 0.30)
//   BRIGHTNESS     offset of all three +-0.15 of full light
//   SUB BRIGHT     offset of all three +-0.08
//   R/G/B-BIAS     the gun's cut-off: offset +-0.10 (lower: the darkest levels go black)
// With every item in the middle full white is three quarters of full light, black is the
// glass itself. Illustrative figures, not a tube's physics.
namespace raster {

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

struct RasterInput;

// The unlit glass of the tube face.
inline constexpr Rgb kGlass{0.05, 0.055, 0.05};

class Guns {
public:
    explicit Guns(const RasterInput& input);
    // The light for a video level per gun (0 black to 1 full), each 0 to 1.
    Rgb light(Rgb level) const;

private:
    Rgb gain_;
    Rgb offset_;
};

}  // namespace raster
