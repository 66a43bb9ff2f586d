// A unit's result as JSON and as a line of verdict.
#include "production/unit_json.h"

#include <nlohmann/json.hpp>

#include "platform/os/number_text.h"

namespace line {

namespace {

using Json = nlohmann::ordered_json;

// A default-made Json is null, which keeps "not known" apart from a text.
Json text_or_null(const std::string& text) { return text.empty() ? Json() : Json(text); }

}  // namespace

// ordered_json writes keys in the order they are first assigned, so moving a line here moves its
// key in the output. details_of in unit.cpp sets result and verdict back to null for a unit not
// yet finished.
nlohmann::ordered_json unit_json(const UnitResult& r) {
    Json j;
    // Anything but a pass is "fail" here, a refused unit included; "untouched" tells the two
    // apart.
    j["result"] = r.passed() ? "pass" : "fail";
    j["verdict"] = verdict_text(r.verdict);
    j["untouched"] = r.untouched_refusal();
    j["reason"] = text_or_null(r.reason);
    j["code"] = r.code;
    // Tests whether there is a number, not its value: serial 0 is written as 0, and only a missing
    // one as null.
    j["serial"] = r.serial.number ? Json(*r.serial.number) : Json();
    j["serial_text"] = text_or_null(r.serial.text);
    j["made"] = r.made;
    j["rework"] = r.rework;
    j["offline_block"] = r.offline;
    j["verify_errors"] = r.verify_errors;
    j["inspection"] = text_or_null(r.inspection);
    j["inspection_via"] = text_or_null(r.inspection_via);
    j["inspection_note"] = text_or_null(r.inspection_note);
    j["edid"] = hex_text(r.written);
    j["event"] = text_or_null(r.event_id);
    j["time_ms"] = {{"reserve", r.times.reserve},
                    {"presence", r.times.presence},
                    {"write", r.times.write},
                    {"inspect", r.times.inspect},
                    {"record", r.times.record}};
    return j;
}

std::string verdict_detail(const UnitResult& r) {
    if (!r.passed()) return r.reason;
    return "serial " + r.serial.text + (r.rework ? " (rework)" : "") + ", made " + r.made;
}

// NoDisplay reads FAIL although nothing was written, as untouched_refusal() leaves it out; a
// serial already taken reads NOT TESTED.
std::string verdict_line(const UnitResult& r) {
    if (r.passed()) return "PASS " + r.code + " " + verdict_detail(r);
    // A refusal before the monitor was touched is no verdict on the unit: it is as it came.
    if (r.untouched_refusal()) return "NOT TESTED " + r.code + ": " + verdict_detail(r) + " (unit untouched)";
    return "FAIL " + r.code + ": " + verdict_detail(r);
}

}  // namespace line
