// A unit's result as the operator reads it: the verdict, the reason, what to do next.
#include "production/unit_json.h"
#include "station/station.h"

namespace line {

namespace {

// Turns a unit's result into what the operator reads: verdict_of picks the kind, takes the reason
// from verdict_detail and gets the instruction from next_step, which splits some verdicts by
// reworkable or touched. An instruction should fit 76 cells, as draw_verdict does not wrap it; the
// longest, for a touched unit with a records error, fills them exactly.
std::string next_step(const UnitResult& r) {
    switch (r.verdict) {
        case Verdict::Pass: return "Next: take the unit off and scan the next one.";
        case Verdict::BadCode: return "Next: check the label and scan it again.";
        case Verdict::ModelRefused: return "Next: the model file needs mending: call the line engineer.";
        case Verdict::Taken:
            if (r.reworkable) return "Next: check the label; to rework the unit, scan it again and answer Y.";
            return "Next: check the label; this serial is another unit's. Set the unit aside.";
        case Verdict::RecordsError:
            if (r.touched) return "Next: set the unit aside and call the line engineer: its record is not kept.";
            return "Next: check the records (network, server, disk), then scan again.";
        case Verdict::BusUnusable: return "Next: check the fixture's cable and adapter, then scan again.";
        case Verdict::NoDisplay: return "Next: check the monitor's cable and power, then scan again.";
        case Verdict::VerifyFailed:
        case Verdict::InspectionFailed: return "Next: set the unit aside for repair and scan the next one.";
    }
    return "";
}

}  // namespace

VerdictShown verdict_of(const UnitResult& r) {
    VerdictShown v;
    // Fail is what remains when the unit neither passed nor was refused untouched, so a result
    // that fits neither test is never shown as milder than a failure.
    v.kind = r.passed() ? VerdictKind::Pass : r.untouched_refusal() ? VerdictKind::NotTested : VerdictKind::Fail;
    v.reason = verdict_detail(r);
    if (v.kind == VerdictKind::NotTested) v.reason += ": unit untouched";
    v.next = next_step(r);
    return v;
}

}  // namespace line
