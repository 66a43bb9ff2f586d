#pragma once
// The records as the commands print them: a listing as CSV (RFC 4180: a header line, CRLF line
// ends, a field with a comma or quote quoted and its quotes doubled; UTF-8 throughout, control
// characters as C escapes, and a cell a spreadsheet would take for a formula behind a ') or
// as JSON Lines (one object an event), a session or an event as readable text, and a report
// as one JSON object.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "records/records.h"

namespace records {

nlohmann::json event_json(const EventRow& event);
std::string csv_field(std::string_view text);
// Free text for a terminal: control characters as C escapes, bytes that are not UTF-8 as U+FFFD.
std::string visible_text(std::string_view text);

// A listing written as its events come, so a long one needs no more memory than a short one.
// The table is for a person: one line an event, its time, station, operator, unit, model,
// action, result and id, in columns.
enum class ListingForm { Table, Csv, JsonLines };
class ListingWriter {
public:
    explicit ListingWriter(ListingForm form);
    std::string add(const EventRow& event);  // the text to print now (maybe none)
    std::string finish();                    // the rest, after the last event

private:
    static constexpr std::size_t kTableRowsMeasured = 1000;
    std::string header();
    std::string table_lines();
    ListingForm form_;
    bool started_ = false;
    bool table_started_ = false;
    std::vector<std::array<std::string, 8>> held_;
    std::array<std::size_t, 8> width_{};
};

std::string format_jsonl(const std::vector<EventRow>& events);
std::string format_csv(const std::vector<EventRow>& events);
std::string format_table(const std::vector<EventRow>& events);

std::string format_event(const EventRow& event);
std::string format_session(const SessionView& view);

// The report as one object, its keys in the order the README gives them.
nlohmann::ordered_json report_json(const Report& report);

}  // namespace records
