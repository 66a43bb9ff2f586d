/*
 * Draws the hourly counts as one SVG string. The busiest hour sets a rounded top, and both the
 * grid and the bars are scaled by it, so they agree only while they get the same value. One loop
 * then stacks each hour's bars from the baseline up and gathers the yield points and dots on the
 * side. These are appended after the loop, because SVG paints later elements over earlier ones.
 */
#include "cli/report_chart.h"

#include <algorithm>
#include <cstdio>

#include "cli/report_page.h"

namespace {

// The plot itself is 576 wide and 202 high; the margins around it hold the tick labels and axis
// titles.
constexpr int kWidth = 720, kHeight = 300;
constexpr int kLeft = 70, kRight = 646, kTop = 24, kBottom = 226;
constexpr int kUnitSteps = 5;      // at most this many steps up the units' scale
constexpr int kYieldSteps = 4;     // 0, 25, 50, 75, 100 %
constexpr std::size_t kMostLabels = 8;  // hour labels on the axis; more would overlap
constexpr double kBarShare = 0.7;  // of an hour's width

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The body goes in as given, so a caller with outside text must escape it first.
std::string text_at(double x, double y, const char* anchor, const std::string& body, const char* cls = "") {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" +
           (*cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + body + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const char* cls) {
    return "<line class=\"" + std::string(cls) + "\" x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) +
           "\" y2=\"" + num(y2) + "\"/>\n";
}

std::string bar(double x, double width, double y, double height, const char* cls, const std::string& title) {
    if (height <= 0) return "";
    return "<rect class=\"" + std::string(cls) + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width) +
           "\" height=\"" + num(height) + "\"><title>" + title + "</title></rect>\n";
}

// "07:00" for an hour, with the day where a day begins.
std::string hour_label(const std::string& key, bool with_day) {
    // A shorter key is shown whole: the time is cut from position 11, and substr throws when that
    // lies past the end.
    if (key.size() < 16) return html_escape(key);
    return html_escape(with_day ? key.substr(5, 5) + " " + key.substr(11, 5) : key.substr(11, 5));
}

// Both top and step must be above 0: top is a divisor, and the loop ends only because v grows.
// With top 40, the line for 20 lies at 226 - 202 * 20 / 40 = 125.
std::string axes(long long top, long long step, const std::string& zone) {
    const double plot_h = kBottom - kTop;
    std::string svg;
    for (long long v = 0; v <= top; v += step) {
        const double y = kBottom - plot_h * static_cast<double>(v) / static_cast<double>(top);
        svg += line(kLeft, y, kRight, y, v == 0 ? "axis" : "grid");
        svg += text_at(kLeft - 6, y + 5, "end", std::to_string(v), "tick units-tick");
    }
    for (int t = 0; t <= kYieldSteps; ++t) {
        const double y = kBottom - plot_h * t / kYieldSteps;
        svg += text_at(kRight + 6, y + 5, "start", std::to_string(t * 100 / kYieldSteps) + "%", "tick yield-tick");
    }
    svg += line(kLeft, kTop, kLeft, kBottom, "axis");
    svg += line(kRight, kTop, kRight, kBottom, "axis yield-axis");
    const double mid = (kTop + kBottom) / 2.0;
    // Translate stands before rotate, so the title turns about its own anchor point and not about
    // the picture's corner.
    svg += "<text class=\"axis-title\" text-anchor=\"middle\" transform=\"translate(16 " + num(mid) +
           ") rotate(-90)\">Units per hour</text>\n";
    svg += "<text class=\"axis-title yield-title\" text-anchor=\"middle\" transform=\"translate(" +
           std::to_string(kWidth - 12) + " " + num(mid) + ") rotate(90)\">First-pass yield</text>\n";
    svg += text_at((kLeft + kRight) / 2.0, kBottom + 46, "middle", "Hour (" + html_escape(zone) + ")", "axis-title");
    return svg;
}

}  // namespace

// Tries 1, 2, 5, 10, 20 and so on, and returns the first that covers most in the given steps. For
// 37 and 5 steps, 5 covers only 25 but 10 covers 50, so the step is 10. The steps must be
// positive.
long long round_step(long long most, int steps) {
    if (most <= 0) return 1;
    for (long long power = 1;; power *= 10)
        for (const long long m : {1LL, 2LL, 5LL})
            if (m * power * steps >= most) return m * power;
}

std::string report_chart(const std::vector<records::ReportCounts>& hours, const std::string& zone) {
    // Starting at 1 keeps top above 0 when there are no hours or no units.
    long long most = 1;
    for (const records::ReportCounts& h : hours) most = std::max<long long>(most, h.units);
    const long long step = round_step(most, kUnitSteps);
    // Rounds most up to a whole step: 37 with step 10 gives 46 / 10 * 10 = 40.
    const long long top = (most + step - 1) / step * step;
    const double plot_h = kBottom - kTop;
    const double slot = hours.empty() ? 0.0 : static_cast<double>(kRight - kLeft) / static_cast<double>(hours.size());

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" id=\"chart\" viewBox=\"0 0 " +
                      std::to_string(kWidth) + " " + std::to_string(kHeight) + "\">\n" +
                      "<title>Units by hour (first-try passes, rework passes, failed) and first-pass yield</title>\n";
    svg += axes(top, step, zone);
    std::string yield_points, dots;
    // Rounds up, so 24 hours give 31 / 8 = 3: a label on every third hour, eight in all.
    const std::size_t label_every = std::max<std::size_t>(1, (hours.size() + kMostLabels - 1) / kMostLabels);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const records::ReportCounts& h = hours[i];
        const double x = kLeft + slot * static_cast<double>(i);
        const double bx = x + slot * (1 - kBarShare) / 2, bw = slot * kBarShare;
        const std::string key = html_escape(h.key);
        double y = kBottom;
        const struct {
            std::int64_t n;
            const char* cls;
            const char* what;
        } parts[] = {{h.first_pass, "first", "first-try passes"},
                     {h.rework_passes, "rework", "rework passes"},
                     {h.failed, "failed", "failed"}};
        for (const auto& part : parts) {
            const double height = plot_h * static_cast<double>(part.n) / static_cast<double>(top);
            // A rect's y is its top edge, so y moves up before the bar is drawn and is then the
            // next part's baseline.
            y -= height;
            svg += bar(bx, bw, y, height, part.cls, key + ": " + std::to_string(part.n) + " " + part.what);
        }
        const double cx = x + slot / 2, cy = kBottom - plot_h * h.first_pass_yield();
        yield_points += num(cx) + "," + num(cy) + " ";
        dots += "<circle class=\"yield-point\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"4\"><title>" + key +
                ": first-pass yield " + percent(h.first_pass_yield()) + " of " + std::to_string(h.units) +
                " units</title></circle>\n";
        const bool new_day = i == 0 || hours[i - 1].key.substr(0, 10) != h.key.substr(0, 10);
        if (i % label_every == 0) svg += text_at(cx, kBottom + 20, "middle", hour_label(h.key, new_day), "tick");
    }
    // The yield is drawn last, with a light edge, so no bar hides it.
    if (!yield_points.empty()) {
        // The same points go out twice, the wider halo first, so it shows only as an edge beside
        // the line.
        svg += "<polyline class=\"yield-halo\" points=\"" + yield_points + "\"/>\n";
        svg += "<polyline class=\"yield\" points=\"" + yield_points + "\"/>\n";
    }
    svg += dots;
    svg += "</svg>\n";
    return svg;
}
