// The report's page and text as made from a report, without a browser (the browser reads it in
// tests/e2e_line): round steps on the units' scale, free text escaped, the lists and the period.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/report_chart.h"
#include "cli/report_page.h"

namespace {

// Renders one small hand-made report as page and as text and looks for what must and must not
// appear in each, next to a table check of the step chosen for a chart scale. The report from
// sample() carries markup in a group key and a station name, so the page test can look for the
// escaped form and for the absence of a raw script tag. The text test changes its own copy, first
// to put a control character in a station name and then to empty the duplicates.
TEST(ReportChart, TheUnitsScaleStepsRoundly) {
    const struct {
        long long most;
        long long step;
    } cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 5}, {25, 5}, {26, 10}, {101, 50}, {1000, 200}, {1001, 500}};
    // The step is 1, 2 or 5 times a power of ten, the smallest that reaches the top in five steps:
    // 25 is five steps of 5, but 26 would need a sixth, so it goes to 10. Nothing made still gives
    // a step of 1, not 0.
    for (const auto& c : cases) EXPECT_EQ(round_step(c.most, 5), c.step) << c.most;
}

records::Report sample() {
    records::Report r;
    r.zone = records::Zone::Utc;
    r.since = "2027-01-04T06:00:00.000Z";
    r.until = "2027-01-04T14:00:00.000Z";
    r.made = "2027-01-04T14:02:11.042Z";
    // The counts agree with each other: 1 first-try pass and 1 rework pass make 2 passed, 1 failed
    // makes 3 units, and the rework is the 4th try.
    r.total = {.key = "", .units = 3, .passed = 2, .first_pass = 1, .rework_passes = 1, .failed = 1, .tries = 4,
               .reworks = 1, .failures = {{"cut off", 1}}};
    r.groups = {r.total};
    r.groups[0].key = "<b>st&1</b>";
    r.over_time = {r.total};
    r.over_time[0].key = "2027-01-04T06:00";
    records::UnitTry failed;
    failed.time = "2027-01-04T06:30:00.000Z";
    failed.station = "<script>alert(1)</script>";
    failed.operator_name = "ann";
    failed.code = "L-1";
    failed.serial_text = "1";
    failed.reason = records::kCutOff;
    r.failed_units = {failed};
    records::Duplicate d;
    d.serial_number = 1000003;
    d.passes = {failed, failed};
    r.duplicates = {d};
    return r;
}

TEST(ReportPage, ThePageNamesItsPeriodAndEscapesWhatStationsWrote) {
    const std::string page = report_page(sample(), records::ReportBy::Station, "records.db");
    EXPECT_NE(page.find("<title>Production report, 2027-01-04 06:00 to 2027-01-04 14:00 (UTC), made 2027-01-04 "
                        "14:02</title>"),
              std::string::npos)
        << page.substr(0, 400);
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos) << "no script, not even a station's";
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;st&amp;1&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("<table id=\"failed-units\">"), std::string::npos);
    EXPECT_NE(page.find("number 1000003"), std::string::npos);
    EXPECT_NE(page.find("<dd>33.3%</dd>"), std::string::npos) << "the yield is the first-try passes over the units";
}

TEST(ReportPage, TheTextSaysTheListsAndShowsControlCharactersAsEscapes) {
    records::Report r = sample();
    // ESC [2J clears a terminal, so a station's name printed raw could wipe the report from the
    // screen.
    r.failed_units[0].station = "st\x1b[2J";
    const std::string text = report_text(r, records::ReportBy::Station);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("st\\x1b[2J"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed and cut-off units: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("2027-01-04 06:30:00"), std::string::npos) << text;
    EXPECT_NE(text.find("number 1000003"), std::string::npos) << text;
    r.duplicates.clear();
    EXPECT_NE(report_text(r, records::ReportBy::None).find("Serials passed on more than one unit: none"),
              std::string::npos);
}

}  // namespace
