// The report as text and as a page.
#include "cli/report_page.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kChartWidth = 720, kChartHeight = 260;
constexpr int kPlotLeft = 50, kPlotRight = 670, kPlotTop = 20, kPlotBottom = 210;
constexpr double kPercent = 100.0;
constexpr int kYTicks = 4;
constexpr std::size_t kMostLabels = 12;  // hour labels on the axis; more would overlap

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

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string failures_text(const records::ReportCounts& c) {
    std::string out;
    for (const auto& [reason, n] : c.failures)
        out += (out.empty() ? "" : ", ") + (reason.empty() ? std::string("(none given)") : reason) + " " +
               std::to_string(n);
    return out;
}

std::string text_row(const std::string& key, const records::ReportCounts& c) {
    char line[160];
    std::snprintf(line, sizeof line, "%-20s %7lld %7lld %7lld %7lld %8s  ", key.c_str(),
                  static_cast<long long>(c.units), static_cast<long long>(c.passed),
                  static_cast<long long>(c.failed), static_cast<long long>(c.reworks),
                  percent(c.first_pass_yield()).c_str());
    return line + failures_text(c) + "\n";
}

std::string html_row(const std::string& cls, const std::string& key, const records::ReportCounts& c) {
    return "<tr class=\"" + cls + "\"><th scope=\"row\">" + html_escape(key) + "</th><td>" +
           std::to_string(c.units) + "</td><td>" + std::to_string(c.passed) + "</td><td>" +
           std::to_string(c.failed) + "</td><td>" + std::to_string(c.reworks) + "</td><td>" +
           percent(c.first_pass_yield()) + "</td><td>" + html_escape(failures_text(c)) + "</td></tr>\n";
}

// Bars of the units claimed each hour (new units and reworks), a line of the first-pass yield.
std::string chart(const records::Report& over_time) {
    const std::vector<records::ReportCounts>& hours = over_time.groups;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
                      std::to_string(kChartWidth) + "\" height=\"" + std::to_string(kChartHeight) +
                      "\" viewBox=\"0 0 " + std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) +
                      "\">\n<title>Units and first-pass yield by hour</title>\n";
    std::int64_t most = 1;
    for (const records::ReportCounts& h : hours) most = std::max(most, h.units + h.reworks);
    const double plot_h = kPlotBottom - kPlotTop;
    const double step = hours.empty() ? 0.0 : static_cast<double>(kPlotRight - kPlotLeft) / static_cast<double>(hours.size());
    svg += "<line class=\"axis\" x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + std::to_string(kPlotBottom) +
           "\" x2=\"" + std::to_string(kPlotRight) + "\" y2=\"" + std::to_string(kPlotBottom) + "\"/>\n";
    for (int t = 0; t <= kYTicks; ++t) {
        const double y = kPlotBottom - plot_h * t / kYTicks;
        const double units = static_cast<double>(most) * t / kYTicks;
        svg += "<text x=\"" + std::to_string(kPlotLeft - 6) + "\" y=\"" + number(y + 4) +
               "\" text-anchor=\"end\">" + number(units) + "</text>";
        svg += "<text x=\"" + std::to_string(kPlotRight + 6) + "\" y=\"" + number(y + 4) + "\">" +
               std::to_string(t * 100 / kYTicks) + "%</text>\n";
    }
    std::string yield_points;
    const std::size_t label_every = std::max<std::size_t>(1, (hours.size() + kMostLabels - 1) / kMostLabels);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const records::ReportCounts& h = hours[i];
        const double x = kPlotLeft + step * static_cast<double>(i);
        const double total = static_cast<double>(h.units + h.reworks);
        const double bar = plot_h * total / static_cast<double>(most);
        svg += "<rect class=\"units\" x=\"" + number(x + step * 0.15) + "\" y=\"" + number(kPlotBottom - bar) +
               "\" width=\"" + number(step * 0.7) + "\" height=\"" + number(bar) + "\"><title>" +
               html_escape(h.key) + ": " + std::to_string(h.units) + " units, " + std::to_string(h.reworks) +
               " reworks</title></rect>\n";
        const double y = kPlotBottom - plot_h * h.first_pass_yield();
        yield_points += number(x + step / 2) + "," + number(y) + " ";
        svg += "<circle class=\"yield-point\" cx=\"" + number(x + step / 2) + "\" cy=\"" + number(y) +
               "\" r=\"4\"><title>" + html_escape(h.key) + ": first-pass yield " + percent(h.first_pass_yield()) +
               "</title></circle>\n";
        if (i % label_every == 0)
            svg += "<text x=\"" + number(x + step / 2) + "\" y=\"" + std::to_string(kPlotBottom + 16) +
                   "\" text-anchor=\"middle\">" + html_escape(h.key.substr(std::min<std::size_t>(h.key.size(), 5))) +
                   "</text>\n";
    }
    if (!yield_points.empty()) svg += "<polyline class=\"yield\" points=\"" + yield_points + "\"/>\n";
    svg += "<text x=\"" + std::to_string(kPlotLeft) + "\" y=\"" + std::to_string(kChartHeight - 8) +
           "\">bars: units and reworks per hour (left scale); line: first-pass yield (right scale)</text>\n";
    svg += "</svg>\n";
    return svg;
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#000;background:#fff}"
    "h1{font-size:1.4em}table{border-collapse:collapse;margin:1em 0}"
    "th,td{border:1px solid #888;padding:.25em .6em;text-align:right}"
    "th[scope=row],td:last-child{text-align:left}thead th{background:#ddd}"
    "tr.total th,tr.total td{font-weight:bold;border-top:2px solid #000}"
    "svg{font-size:11px}.axis{stroke:#000}.units{fill:#4a7fc1}"
    ".yield{fill:none;stroke:#2a9d2a;stroke-width:2}.yield-point{fill:#2a9d2a}"
    "@media print{body{margin:0}thead th{background:none}}";

}  // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string report_text(const records::Report& report, records::ReportBy by) {
    char head[160];
    std::snprintf(head, sizeof head, "%-20s %7s %7s %7s %7s %8s  %s\n", by == records::ReportBy::None ? "" : group_title(by),
                  "units", "passed", "failed", "reworks", "yield", "failures");
    std::string out = head;
    for (const records::ReportCounts& g : report.groups) out += text_row(g.key, g);
    out += text_row("total", report.total);
    return out;
}

std::string report_page(const records::Report& table, records::ReportBy by, const records::Report& over_time,
                        const std::string& shown_target) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>iicadj: production report</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<h1>Production report</h1>\n<p>Records: " + html_escape(shown_target) +
            "</p>\n";
    page += chart(over_time);
    page += "<table id=\"report\">\n<thead><tr><th>" + std::string(by == records::ReportBy::None ? "" : group_title(by)) +
            "</th><th>Units</th><th>Passed</th><th>Failed</th><th>Reworks</th><th>First-pass yield</th>"
            "<th>Failures by reason</th></tr></thead>\n<tbody>\n";
    for (const records::ReportCounts& g : table.groups) page += html_row("group", g.key, g);
    page += html_row("total", "Total", table.total);
    page += "</tbody>\n</table>\n</body>\n</html>\n";
    return page;
}

