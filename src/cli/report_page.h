#pragma once
// A shift's report for a person: as text for the terminal, and as one self-contained HTML page
// (no script, nothing fetched) with the table and a chart of units and yield over time drawn
// as inline SVG, fit for a printer.
#include <string>

#include "records/records.h"

std::string report_text(const records::Report& report, records::ReportBy by);

// table: the report as asked for (grouped by `by`); over_time: the same units by hour, for the
// chart. shown_target: where the records are, without a password.
std::string report_page(const records::Report& table, records::ReportBy by, const records::Report& over_time,
                        const std::string& shown_target);

// Text made safe inside HTML: & < > " ' as entities.
std::string html_escape(std::string_view text);

