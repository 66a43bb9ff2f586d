#pragma once
// `iicadj detect`: the buses a technician can use, one a line, and whether a display answers
// on each. Every probe is bounded in time, so the listing always ends.
#include <map>
#include <string>

#include "cli/commands.h"

struct DetectRoots {
    std::string dev = "/dev";  // where parportN and i2c-N are looked for
    std::string sys = "/sys";  // where the adapters' names are read
};

// Lists the printer ports and I2C adapters under roots, one a line, or with json as one
// JSON object ({"buses": [...]}). Returns 0 when a display answered on at least one of
// them, 1 when none did (or there is no bus at all).
int detect_buses(const DetectRoots& roots, CommandIo& io, bool json = false);

// The display connector each adapter serves, by the adapter's number ("card0-VGA-1" for
// i2c-3), as far as the kernel links them (sysfs class/drm/cardN-NAME/ddc).
std::map<int, std::string> i2c_connectors(const DetectRoots& roots);

// The adapter's name from sysfs, or "" when it gives none.
std::string i2c_adapter_name(const DetectRoots& roots, int number);
