#pragma once
// Which monitor hangs on the bus, from its EDID read over DDC2B at 0x50 as a PC reads it:
// for detect and probe, as the field's tools name a monitor.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "edid/records.h"

struct MonitorId {
    edid::Decoded decoded;
};

// Reads the base block at 0x50 over the transport in use: nullopt when nothing answers there
// or what comes is no EDID (its header is wrong).
std::optional<MonitorId> identify_monitor();

// One line: `ICC 0x1517 "ICC 17 CRT", serial 1, week 32 of 1998` (the serial text in place
// of the number when the block has one).
std::string monitor_text(const MonitorId& id);

// The `monitor` value of --json: the identity object, or null.
nlohmann::ordered_json monitor_json(const std::optional<MonitorId>& id);
