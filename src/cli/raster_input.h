#pragma once
// The values the raster picture is drawn from, taken from a model record and the simulated
// monitor: each item's VCP code and limit from the model's item table, its value from the
// monitor (the model's stored value while the monitor has none under that code), the
// self-raster byte from the monitor's EEPROM, the display mode's timing from the model.
#include "model/sfd.h"
#include "raster/levels.h"
#include "sim/monitor.h"

inline constexpr int kDefaultRasterMode = 1;

raster::RasterInput raster_input_of(const SFD& model, const SimMonitor& monitor, int mode);
