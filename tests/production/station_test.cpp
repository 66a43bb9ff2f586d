// The station screen with scripted scans: verdicts, the list, the counts, the questions.
#include <gtest/gtest.h>

#include "station/station.h"
#include "line_fixture.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_colours.h"
#include "platform/pc/screen.h"

namespace line_test {
namespace {

constexpr int kVerdictRow = 12, kVerdictX = 4, kReasonRow = 18, kFirstListRow = 6, kTodayRow = 8;

class Station : public LineTest {
protected:
    // Scans each code (and answers), then leaves with Esc and Y.
    void shift(const std::vector<std::string>& typed) {
        for (const std::string& t : typed) text(t);
        keys({keys::kEsc});
        text("Y");
        const std::optional<int> ended = run([&] { line::run_station_screen(*store_, setup_); });
        EXPECT_FALSE(ended);
    }
    bool verdict_in(int foreground) { return (cell_at(kVerdictX, kVerdictRow).attr & 0x0F) == foreground; }
};

TEST_F(Station, AScanPassesInLargeGreenAndIsListedAndCounted) {
    shift({"SN77\r"});
    EXPECT_EQ(cell_at(kVerdictX, kVerdictRow).ch, 0xDB) << screen_dump();
    EXPECT_TRUE(verdict_in(pc::kLightGreen));
    EXPECT_NE(row_text(kReasonRow).find("serial SN77, made 2024-W07"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow).find("PASS SN77"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kTodayRow).find("1 units, first-pass yield 100.0%"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(5).find("CRT15S.SFD"), std::string::npos);
    EXPECT_NE(row_text(6).find("Station: s1"), std::string::npos);
    EXPECT_NE(row_text(7).find("Records: online"), std::string::npos);
    EXPECT_TRUE(speaker_.events.empty());
}

TEST_F(Station, AUsedSerialAsksForAReworkAndNoIsAFailWithTheReason) {
    shift({"SN5\r", "SN5\r", "N"});
    EXPECT_TRUE(verdict_in(pc::kRed)) << screen_dump();
    EXPECT_NE(row_text(kReasonRow).find("serial SN5 already passed"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow).find("FAIL SN5 serial used"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow + 1).find("PASS SN5"), std::string::npos) << screen_dump();
    ASSERT_FALSE(speaker_.events.empty());
    EXPECT_EQ(speaker_.events.front().kind, RecordingSpeaker::Event::Tone);
    EXPECT_EQ(unit_events().size(), 1u);
}

TEST_F(Station, YesToTheReworkWritesTheUnitAgain) {
    shift({"SN5\r", "SN5\r", "Y"});
    EXPECT_TRUE(verdict_in(pc::kLightGreen)) << screen_dump();
    EXPECT_NE(row_text(kReasonRow).find("(rework)"), std::string::npos) << screen_dump();
    EXPECT_EQ(unit_events().size(), 2u);
}

TEST_F(Station, ABadCodeAndAFailingMonitorShowTheirReasonsAndEscNoStays) {
    sim().faults().eeprom_read_only = true;
    text("SN\r");
    keys({keys::kEsc});
    text("N");  // stays
    shift({"SN8\r"});
    EXPECT_TRUE(verdict_in(pc::kRed)) << screen_dump();
    EXPECT_NE(row_text(kReasonRow).find("verify failed"), std::string::npos) << screen_dump();
    // The bad code was not a unit: only the failed one is listed.
    EXPECT_NE(row_text(kFirstListRow).find("FAIL SN8 verify failed"), std::string::npos) << screen_dump();
    EXPECT_EQ(row_text(kFirstListRow + 1).find("SN"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kTodayRow).find("1 units, first-pass yield 0.0%"), std::string::npos) << screen_dump();
}

}  // namespace
}  // namespace line_test
