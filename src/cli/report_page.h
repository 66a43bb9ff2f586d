#pragma once
// A shift's report for a person: as text for the terminal, and as one self-contained HTML page
// (no script, nothing fetched) with the key figures, the table, a chart of the units and the
// yield by hour drawn as inline SVG, the failed units and the serials passed twice; fit for a
// phone and for a printer. Times are shown in the report's zone.
#include <string>
#include <string_view>

#include "platform/os/html_text.h"
#include "records/records.h"

std::string report_text(const records::Report& report, records::ReportBy by);

// report.over_time feeds the chart. shown_target: where the records are, without a password.
std::string report_page(const records::Report& report, records::ReportBy by, const std::string& shown_target);

// What the report and its page share: a group's title, a fraction as a percentage, a stored
// time in the report's zone ("2027-01-04 07:50:39"), the period the report covers, failures
// by reason as one line.
const char* group_title(records::ReportBy by);
std::string percent(double fraction);
std::string shown_time(const std::string& stamp, records::Zone zone, bool seconds = true);
std::string period_text(const records::Report& report);
std::string failures_text(const records::ReportCounts& c);
