// The report as text for a terminal: the period, the table, the failed units and the serials
// passed on more than one unit.
#include <cstdio>

#include "cli/report_page.h"
#include "records/format.h"

namespace {

std::string text_row(const std::string& key, const records::ReportCounts& c) {
    char line[200];
    std::snprintf(line, sizeof line, "%-20s %6lld %6lld %6lld %6lld %7lld %7s  ", records::visible_text(key).c_str(),
                  static_cast<long long>(c.units), static_cast<long long>(c.first_pass),
                  static_cast<long long>(c.rework_passes), static_cast<long long>(c.failed),
                  static_cast<long long>(c.reworks), percent(c.first_pass_yield()).c_str());
    return line + records::visible_text(failures_text(c)) + "\n";
}

std::string try_line(const records::UnitTry& t, records::Zone zone, bool failed) {
    std::string out = "  " + shown_time(t.time, zone) + "  " + records::visible_text(t.station) + "  " +
                      records::visible_text(t.operator_name) + "  " + records::visible_text(t.code) + "  serial " +
                      records::visible_text(t.serial_text);
    if (failed) {
        // A detail usually starts with its reason ("verify failed: 2 bytes ..."): said once.
        const bool repeats = !t.detail.empty() && t.detail.starts_with(t.reason);
        out += "  " + records::visible_text(repeats ? t.detail : t.reason) +
               (t.detail.empty() || repeats ? "" : ": " + records::visible_text(t.detail));
    }
    return out + "\n";
}

}  // namespace

std::string report_text(const records::Report& report, records::ReportBy by) {
    std::string out = "Report " + records::visible_text(period_text(report)) + "\n";
    char head[200];
    std::snprintf(head, sizeof head, "%-20s %6s %6s %6s %6s %7s %7s  %s\n", group_title(by), "units", "first",
                  "rework", "failed", "reworks", "yield", "failures");
    out += head;
    for (const records::ReportCounts& g : report.groups) out += text_row(g.key, g);
    out += text_row("total", report.total);
    out += "Failed and cut-off units: " + std::to_string(report.failed_units.size()) + "\n";
    for (const records::UnitTry& t : report.failed_units) out += try_line(t, report.zone, true);
    out += "Serials passed on more than one unit: " +
           (report.duplicates.empty() ? std::string("none") : std::to_string(report.duplicates.size())) + "\n";
    for (const records::Duplicate& d : report.duplicates) {
        out += d.serial_text ? "  text " + records::visible_text(*d.serial_text) + ":\n"
                             : "  number " + std::to_string(*d.serial_number) + ":\n";
        for (const records::UnitTry& t : d.passes) out += "  " + try_line(t, report.zone, false);
    }
    return out;
}
