/*
 * Converts results and report groupings to and from their text names and computes the first-pass
 * yield.
 */
#include "records/records.h"

namespace records {

const char* result_text(Result result) {
    switch (result) {
        case Result::Ok: return "ok";
        case Result::Refused: return "refused";
        case Result::Failed: return "failed";
        case Result::Incomplete: return "incomplete";
    }
    // Reached only by a value outside the enumerators, which then reads as having no known
    // outcome.
    return "incomplete";
}

std::optional<Result> result_from_text(std::string_view text) {
    // Comparing with result_text keeps both directions in step, but a new enumerator must be added
    // to this list too. Matching is exact and case-sensitive.
    for (const Result r : {Result::Ok, Result::Refused, Result::Failed, Result::Incomplete})
        if (text == result_text(r)) return r;
    return std::nullopt;
}

std::optional<ReportBy> report_by_from_text(std::string_view text) {
    if (text == "hour") return ReportBy::Hour;
    if (text == "day") return ReportBy::Day;
    if (text == "station") return ReportBy::Station;
    if (text == "model") return ReportBy::Model;
    if (text == "operator") return ReportBy::Operator;
    return std::nullopt;
}

double ReportCounts::first_pass_yield() const {
    // No units gives 0 instead of a division by zero. The casts keep the fraction: 18 of 20 is
    // 0.9, where integer division would give 0.
    return units == 0 ? 0.0 : static_cast<double>(first_pass) / static_cast<double>(units);
}

}  // namespace records
