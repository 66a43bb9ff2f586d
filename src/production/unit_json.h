#pragma once
// A unit's result in the two forms the line gives it: one JSON object, which `unit --json`
// prints and the unit's event records, and one line of verdict for people.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "production/unit.h"

namespace line {

// Keys, in this order: result, verdict, untouched, reason, code, serial, serial_text, made, rework,
// offline_block, verify_errors, inspection, edid, event, time_ms. A text not known is null.
nlohmann::ordered_json unit_json(const UnitResult& r);

// What a unit came to, without its code: "serial TEXT (rework), made WEEK" or the reason.
std::string verdict_detail(const UnitResult& r);
// "PASS CODE serial TEXT, made WEEK", "FAIL CODE: reason", or for a unit refused before the
// monitor was touched "NOT TESTED CODE: reason (unit untouched)".
std::string verdict_line(const UnitResult& r);

}  // namespace line
