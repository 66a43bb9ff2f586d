/*
 * Names the monitor on the bus from its EDID base block, as a line of text or as JSON.
 * identify_monitor gives a value only for a full block with the right header, and both renderers
 * work from that decoded block.
 */
#include "cli/monitor_id.h"

#include <algorithm>
#include <cstdio>

#include "bus/ddc_edid.h"
#include "cli/json_out.h"
#include "edid/block.h"
#include "edid/decode.h"
#include "edid/json.h"

std::optional<MonitorId> identify_monitor() {
    const DdcEdid read = read_ddc_edid(false);
    // The size test keeps the header comparison and the copy below inside the bytes read.
    if (!read.answered || read.bytes.size() < edid::kBlockSize) return std::nullopt;
    if (!std::equal(edid::kHeader.begin(), edid::kHeader.end(), read.bytes.begin())) return std::nullopt;
    edid::Block block{};
    std::copy_n(read.bytes.begin(), edid::kBlockSize, block.begin());
    return MonitorId{edid::decode(block)};
}

std::string monitor_text(const MonitorId& id) {
    const edid::Decoded& e = id.decoded;
    char head[32];
    std::snprintf(head, sizeof head, "%s 0x%04X", e.vendor.letters.c_str(), unsigned{e.product});
    std::string text = head;
    if (const auto name = e.name()) text += " \"" + *name + "\"";
    // The serial text wins over the number, and a number of 0 is left out.
    if (const auto serial = e.serial_text())
        text += ", serial " + *serial;
    else if (e.serial != 0)
        text += ", serial " + std::to_string(e.serial);
    // A week of 0 means that only the year is told.
    if (e.made.model_year())
        text += ", model year " + std::to_string(e.made.year);
    else if (e.made.week != 0)
        text += ", week " + std::to_string(e.made.week) + " of " + std::to_string(e.made.year);
    else
        text += ", made " + std::to_string(e.made.year);
    return text;
}

Json monitor_json(const std::optional<MonitorId>& id) { return id ? edid::identity_json(id->decoded) : Json(nullptr); }
