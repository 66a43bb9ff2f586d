#pragma once
// The records as the commands print them: a listing as CSV (RFC 4180: a header line, CRLF line
// ends, a field with a comma, quote or line end quoted and its quotes doubled) or as JSON Lines
// (one object an event), a session or an event as readable text, and a report as one JSON
// object.
#include <string>
#include <vector>

#include "records/records.h"

namespace records {

nlohmann::json event_json(const EventRow& event);
std::string format_jsonl(const std::vector<EventRow>& events);
std::string csv_field(std::string_view text);
std::string format_csv(const std::vector<EventRow>& events);

// A listing for a person: one line an event, its time, station, operator, unit, model, action,
// result and id, in columns.
std::string format_table(const std::vector<EventRow>& events);

std::string format_event(const EventRow& event);
std::string format_session(const SessionView& view);

// The report as one object, its keys in the order the README gives them.
nlohmann::ordered_json report_json(const Report& report);

}  // namespace records
