/*
 * Turns the colour items into a gain and an offset per gun once, in the constructor, and applies
 * them to each video level in light(). Drives multiply the common gain and biases add to the
 * common lift, so the two kinds of item stay independent until the beam is clamped.
 */
#include "raster/paint/colour.h"

#include <algorithm>

#include "raster/levels.h"

namespace raster {

namespace {

constexpr double kWhiteAtRest = 0.75;
constexpr double kContrastStrength = 0.30;
constexpr double kSubContrastStrength = 0.15;
constexpr double kDriveStrength = 0.30;
constexpr double kBrightnessStrength = 0.15;
constexpr double kSubBrightStrength = 0.08;
constexpr double kBiasStrength = 0.10;

double gun(double level, double gain, double offset, double glass) {
    // The beam is clamped before the glass is added, so a strongly negative offset still leaves
    // the glass visible: level 0.1 at gain 0.75 and offset -0.15 gives -0.075, cut to 0.
    const double beam = std::clamp(level * gain + offset, 0.0, 1.0);
    return std::min(1.0, glass + beam);
}

}  // namespace

Guns::Guns(const RasterInput& input) {
    // The factors multiply: both contrasts at the top give 0.75 x 1.30 x 1.15, about 1.12, so full
    // white saturates.
    const double common = kWhiteAtRest * (1.0 + kContrastStrength * offset_of(input, Item::Contrast)) *
                          (1.0 + kSubContrastStrength * offset_of(input, Item::SubContrast));
    auto gain = [&](Item drive) { return common * (1.0 + kDriveStrength * offset_of(input, drive)); };
    gain_ = {gain(Item::RDrive), gain(Item::GDrive), gain(Item::BDrive)};
    const double lift = kBrightnessStrength * offset_of(input, Item::Brightness) +
                        kSubBrightStrength * offset_of(input, Item::SubBright);
    auto offset = [&](Item bias) { return lift + kBiasStrength * offset_of(input, bias); };
    offset_ = {offset(Item::RBias), offset(Item::GBias), offset(Item::BBias)};
}

Rgb Guns::light(Rgb level) const {
    return {gun(level.r, gain_.r, offset_.r, kGlass.r), gun(level.g, gain_.g, offset_.g, kGlass.g),
            gun(level.b, gain_.b, offset_.b, kGlass.b)};
}

}  // namespace raster
