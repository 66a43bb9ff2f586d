#pragma once
// `iicadj detect`: the buses a technician can use, one a line, and whether a display answers
// on each. Every probe is bounded in time, so the listing always ends.
#include "cli/commands.h"
#include "platform/hw/bus_discovery.h"

// Where parportN and i2c-N are looked for, and sysfs with the adapters' names and connectors.
using DetectRoots = HwRoots;

// Lists the printer ports and I2C adapters under roots, one a line (with the monitor its
// EDID at 0x50 names on a line below), or with json as one JSON object ({"buses": [...]}).
// Returns 0 when a display answered on at least one of them, 1 when none did (or there is
// no bus at all).
int detect_buses(const DetectRoots& roots, CommandIo& io, bool json = false);
