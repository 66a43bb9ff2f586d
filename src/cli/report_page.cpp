// The report as one page: key figures first (they fit a phone's width), then the chart, the
// table, the failed units and the serials passed twice. Wide tables scroll inside their own box,
// so the page itself never scrolls sideways.
#include "cli/report_page.h"

#include <cstdio>
#include <initializer_list>

#include "cli/report_chart.h"
#include "records/stamps.h"

namespace {

constexpr double kPercent = 100.0;

// The class names are shared with the chart's SVG, which has no style of its own, so a name
// changed here must change in report_chart too. The four series colours appear again in the legend
// calls of report_page and must match them.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em auto;padding:0 1em;max-width:64em;color:#111;background:#fff;"
    "line-height:1.35}"
    "h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.15em;margin:1.2em 0 .4em}p{margin:.3em 0}"
    ".figures{display:flex;flex-wrap:wrap;gap:.5em;margin:1em 0;padding:0}"
    ".figure{flex:1 1 7.5em;border:1px solid #999;border-radius:4px;padding:.4em .6em;margin:0}"
    ".figure dt{font-size:.9em;color:#333}.figure dd{margin:0;font-size:1.8em;font-weight:bold}"
    ".scroll{overflow-x:auto;max-width:100%}"
    "table{border-collapse:collapse;margin:.5em 0}"
    "th,td{border:1px solid #888;padding:.25em .5em;text-align:right;vertical-align:top}"
    "th[scope=row],td.text,th.text{text-align:left}td.text{overflow-wrap:anywhere;min-width:8em}thead th{background:#ddd}"
    "tr.total th,tr.total td{font-weight:bold;border-top:2px solid #000}"
    "#chart{width:100%;max-width:720px;height:auto;font-size:14px}"
    ".axis{stroke:#000}.grid{stroke:#ccc}.axis-title{font-size:15px;font-weight:bold}"
    ".legend span{white-space:nowrap;margin-right:.8em}"
    ".first{fill:#2f5f9e}.rework{fill:#8db1dc}.failed{fill:#d9822b}"
    ".yield{fill:none;stroke:#0b6b0b;stroke-width:3}.yield-halo{fill:none;stroke:#fff;stroke-width:7}"
    ".yield-point{fill:#0b6b0b;stroke:#fff;stroke-width:1.5}.yield-title{fill:#0b6b0b}"
    ".key{display:inline-block;width:.9em;height:.9em;vertical-align:middle;margin-right:.3em}"
    "@media print{body{margin:0}thead th{background:none}.scroll{overflow:visible}}";

// The value is inserted unescaped, which suits the numbers and percentages that figures passes.
std::string figure(const char* id, const char* title, const std::string& value) {
    return std::string("<div class=\"figure\" id=\"") + id + "\"><dt>" + title + "</dt><dd>" + value + "</dd></div>\n";
}

std::string figures(const records::ReportCounts& t) {
    return "<dl class=\"figures\">\n" + figure("fig-units", "Units", std::to_string(t.units)) +
           figure("fig-yield", "First-pass yield", percent(t.first_pass_yield())) +
           figure("fig-first", "First-try passes", std::to_string(t.first_pass)) +
           figure("fig-rework", "Rework passes", std::to_string(t.rework_passes)) +
           figure("fig-failed", "Failed", std::to_string(t.failed)) + "</dl>\n";
}

// The colour is set inline because the series classes set fill, which colours SVG shapes but not
// this HTML box.
std::string legend(const char* colour, const char* what) {
    return std::string("<span><i class=\"key\" style=\"background:") + colour + "\"></i>" + what + "</span>";
}

// Titles go in unescaped, so they must be plain literals without markup characters.
std::string text_heads(std::initializer_list<const char*> titles) {
    std::string out;
    for (const char* t : titles) out += std::string("<th class=\"text\">") + t + "</th>";
    return out;
}

// Escapes here, so callers pass raw text; text escaped beforehand would show its entities on the
// page.
std::string cell(const std::string& text) { return "<td class=\"text\">" + html_escape(text) + "</td>"; }

// Writes the key and seven cells in the order of the heads in counts_table; a column added to one
// must be added to the other. The group rows and the total row both come from here, so they cannot
// differ in layout.
std::string counts_row(const std::string& cls, const std::string& key, const records::ReportCounts& c) {
    return "<tr class=\"" + cls + "\"><th scope=\"row\">" + html_escape(key) + "</th><td>" + std::to_string(c.units) +
           "</td><td>" + std::to_string(c.first_pass) + "</td><td>" + std::to_string(c.rework_passes) + "</td><td>" +
           std::to_string(c.failed) + "</td><td>" + std::to_string(c.reworks) + "</td><td>" +
           percent(c.first_pass_yield()) + "</td>" + cell(failures_text(c)) + "</tr>\n";
}

// The total comes ready from the report and is not summed here. Without groups the table still has
// its total row, and with ReportBy::None the first head is empty.
std::string counts_table(const records::Report& report, records::ReportBy by) {
    std::string out = "<div class=\"scroll\"><table id=\"report\">\n<thead><tr><th>" + std::string(group_title(by)) +
                      "</th><th>Units</th><th>First-try passes</th><th>Rework passes</th><th>Failed</th>"
                      "<th>Reworks</th><th>First-pass yield</th><th class=\"text\">Failures by reason</th></tr></thead>\n<tbody>\n";
    for (const records::ReportCounts& g : report.groups) out += counts_row("group", g.key, g);
    out += counts_row("total", "Total", report.total);
    return out + "</tbody>\n</table></div>\n";
}

// The id failed-units is on the paragraph or on the table, whichever is written, so it exists on
// the page in both cases. The seven cells of a row follow the order of the seven heads.
std::string failed_table(const records::Report& report) {
    std::string out = "<h2>Failed and cut-off units (" + std::to_string(report.failed_units.size()) + ")</h2>\n";
    if (report.failed_units.empty()) return out + "<p id=\"failed-units\">None.</p>\n";
    out += "<div class=\"scroll\"><table id=\"failed-units\">\n<thead><tr>" +
           text_heads({"Time", "Station", "Operator", "Code", "Serial", "Reason", "Detail"}) + "</tr></thead>\n<tbody>\n";
    for (const records::UnitTry& t : report.failed_units)
        out += "<tr>" + cell(shown_time(t.time, report.zone)) + cell(t.station) + cell(t.operator_name) +
               cell(t.code) + cell(t.serial_text) + cell(t.reason) + cell(t.detail) + "</tr>\n";
    return out + "</tbody>\n</table></div>\n";
}

// The heading counts serials while the table has a row for each pass, so one serial passed on
// three units counts as 1 and fills three rows.
std::string duplicates_table(const records::Report& report) {
    std::string out = "<h2>Serials passed on more than one unit (" + std::to_string(report.duplicates.size()) + ")</h2>\n";
    if (report.duplicates.empty()) return out + "<p id=\"duplicates\">None: every serial passed on one unit.</p>\n";
    out += "<div class=\"scroll\"><table id=\"duplicates\">\n<thead><tr>" +
           text_heads({"Serial", "Time", "Station", "Code", "Serial text", "Serial number"}) + "</tr></thead>\n<tbody>\n";
    for (const records::Duplicate& d : report.duplicates) {
        // A duplicate needs its text or its number: the number is read whenever the text is
        // absent. The leading word tells the two apart, so serial text 1234 shows as "text 1234"
        // and the number as "number 1234".
        const std::string what = d.serial_text ? "text " + *d.serial_text : "number " + std::to_string(*d.serial_number);
        for (const records::UnitTry& t : d.passes)
            out += "<tr>" + cell(what) + cell(shown_time(t.time, report.zone)) + cell(t.station) + cell(t.code) +
                   cell(t.serial_text) + cell(t.serial_number ? std::to_string(*t.serial_number) : "-") + "</tr>\n";
    }
    return out + "</tbody>\n</table></div>\n";
}

}  // namespace

// None leaves the switch and gives an empty title, which report_page avoids by testing for it
// before it writes " by ". There is no default label, so a compiler can warn when a new grouping
// is not handled.
const char* group_title(records::ReportBy by) {
    switch (by) {
        case records::ReportBy::Hour: return "Hour";
        case records::ReportBy::Day: return "Day";
        case records::ReportBy::Station: return "Station";
        case records::ReportBy::Model: return "Model";
        case records::ReportBy::Operator: return "Operator";
        case records::ReportBy::None: break;
    }
    return "";
}

std::string percent(double fraction) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * kPercent);
    return text;
}

// A stamp that wall_time cannot read is returned unchanged, so the reader still sees what was
// stored. That text is therefore not sure to be a time, and callers writing HTML must escape the
// result, as cell does.
std::string shown_time(const std::string& stamp, records::Zone zone, bool seconds) {
    const std::optional<records::WallTime> w = records::wall_time(stamp, zone);
    if (!w) return stamp;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u", w->year, w->month, w->day, w->hour, w->minute);
    std::string out = text;
    if (seconds) {
        std::snprintf(text, sizeof text, ":%02u", w->second);
        out += text;
    }
    return out;
}

// Either end of the period may be missing, which gives "since", "until" or "all records". Times
// are cut to the minute, and the zone is named once for all of them. The result is plain text;
// report_page escapes it.
std::string period_text(const records::Report& report) {
    const std::string zone = records::zone_name(report.zone);
    std::string out;
    if (report.since && report.until)
        out = shown_time(*report.since, report.zone, false) + " to " + shown_time(*report.until, report.zone, false);
    else if (report.since)
        out = "since " + shown_time(*report.since, report.zone, false);
    else if (report.until)
        out = "until " + shown_time(*report.until, report.zone, false);
    else
        out = "all records";
    return out + " (" + zone + "), made " + shown_time(report.made, report.zone, false);
}

// Joins each reason with its count, as in "focus 3, (none given) 1", where the second had an empty
// reason. No failures give an empty string. Reasons are left raw here, since counts_row passes the
// result through cell.
std::string failures_text(const records::ReportCounts& c) {
    std::string out;
    for (const auto& [reason, n] : c.failures)
        out += (out.empty() ? "" : ", ") + (reason.empty() ? std::string("(none given)") : reason) + " " +
               std::to_string(n);
    return out;
}

// Assembles the page in reading order from parts that each close their own tags, so a section can
// be moved as a whole.
std::string report_page(const records::Report& report, records::ReportBy by, const std::string& shown_target) {
    // Escaped once here because it is used twice, in the title and in the first paragraph.
    const std::string period = html_escape(period_text(report));
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Production report, " + period + "</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<h1>Production report</h1>\n<p id=\"period\">" + period + "</p>\n";
    page += "<p>Records: " + html_escape(shown_target) + "</p>\n";
    page += figures(report.total);
    page += "<h2>Units by hour</h2>\n<p class=\"legend\">" + legend("#2f5f9e", "first-try passes") +
            legend("#8db1dc", "rework passes") + legend("#d9822b", "failed") +
            legend("#0b6b0b", "first-pass yield (right scale)") + "</p>\n";
    // The chart is drawn from over_time whatever by says; by shapes only the table and its heading
    // below.
    page += report_chart(report.over_time, records::zone_name(report.zone));
    page += "<h2>Units" + std::string(by == records::ReportBy::None ? "" : " by " + std::string(group_title(by))) +
            "</h2>\n";
    page += counts_table(report, by);
    page += failed_table(report);
    page += duplicates_table(report);
    page += "</body>\n</html>\n";
    return page;
}
