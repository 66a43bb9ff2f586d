/*
 * Gathers the raster picture's input in one pass, with the monitor's state taking precedence over
 * the model's stored data and the display mode deciding whether there is a signal.
 */
#include "cli/raster_input.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr std::uint8_t kSelfRasterBlock = 0xAE;
constexpr std::uint8_t kSelfRasterOffset = 0x7A;
constexpr std::uint8_t kSelfRasterFullWhite = 0xFF;  // 0x00 shows the user's picture
constexpr int kCodeRow = 0;
constexpr int kLimitRow = 2;

// A mode has a timing when the model gives it both scan frequencies.
bool has_timing(const Mode_Save& mode) {
    const float h = mode.Frequency[0];
    const float v = mode.Frequency[1];
    return std::isfinite(h) && std::isfinite(v) && h > 0.0f && v > 0.0f;
}

}  // namespace

raster::RasterInput raster_input_of(const SFD& model, const SimMonitor& monitor, int mode) {
    raster::RasterInput input;
    // One index n ties items, both ADJ_Data rows and SaveADJData together, so their columns must
    // keep the same order.
    for (std::size_t n = 0; n < input.items.size(); ++n) {
        const std::uint8_t code = model.ADJ_Data[kCodeRow][n];
        const int held = monitor.vcp(code);
        input.items[n] = {held == sim::kVcpUnset ? model.SaveADJData[n] : held, model.ADJ_Data[kLimitRow][n]};
    }
    input.self_raster = monitor.eeprom_at(kSelfRasterBlock, kSelfRasterOffset) == kSelfRasterFullWhite
                            ? raster::SelfRaster::FullWhite
                            : raster::SelfRaster::Pattern;
    // Modes count from 1, so mode 1 reads MData[0]; the range test runs first, so 0 gives no
    // signal.
    input.signal = mode >= 1 && mode <= kModeCount && has_timing(model.MData[static_cast<std::size_t>(mode - 1)]);
    return input;
}
