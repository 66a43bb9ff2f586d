// The station screen with scripted scans: verdicts, the list, the counts, the questions, and
// keys that come when the station cannot act on them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "line_fixture.h"
#include "platform/os/process_identity.h"
#include "platform/os/wait_hooks.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_colours.h"
#include "platform/pc/screen.h"
#include "records/backends.h"
#include "station/station.h"

namespace line_test {
namespace {

// A row's text spans the whole width, so a row can hold two things: row 6 has both the newest unit
// of the list and the Station line, and row 7 the next unit and the Operator line. A search for a
// unit's absence must use text that the other half cannot contain.
constexpr int kVerdictRow = 13, kVerdictX = 4, kReasonRow = 18, kFirstListRow = 6, kTodayRow = 10, kStatusRow = 12;

// Tests queue a script of keys and checks, and shift() then runs the screen through it. Until
// shift() is called nothing is handled, so whatever a test queues earlier comes first in the
// script.
class Station : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        keys_.set_pace(ScriptedKeys::Pace::WhenBlocked);  // each key typed by a hand, alone
    }
    void TearDown() override {
        // A hook set with at_every_wait refers to locals of the test body, which are gone by now.
        // It has to be dropped before the base teardown, where a wait could still call it.
        drop_wait_hook(this);
        LineTest::TearDown();
    }
    // Types each text, then leaves with Esc and Y.
    void shift(const std::vector<std::string>& typed, line::StationOptions options = {}) {
        for (const std::string& t : typed) text(t);
        // The status row is saved at this point of the script because the Esc and its question
        // come next, and the final screen need not show it any more.
        keys_.check([this] { status_before_leaving_ = row_text(kStatusRow); });
        keys({keys::kEsc});
        text("Y");
        const std::optional<int> ended = run([&] { line::run_station_screen(*store_, setup_, options); });
        // A value would be the status of a program that ended inside run(); an empty one means the
        // screen returned by itself after the Y.
        EXPECT_FALSE(ended);
    }
    // A burst of keys (a scanner's code and Enter) that arrives when the station next waits
    // for a key.
    void burst(const std::string& keys) {
        // The empty check holds the place in the script; the characters are then added as keys
        // already waiting together, which the one-at-a-time pace of text() would not give.
        keys_.check([] {});
        for (const char c : keys) keys_.push_waiting(key_of_char(c));
    }
    bool verdict_in(std::uint8_t attribute) { return cell_at(kVerdictX, kVerdictRow).attr == attribute; }
    // Searches all the tones recorded so far, so it tells that the tone sounded at some time in
    // the test, not when or how often.
    bool tone_at(unsigned hz) {
        for (const RecordingSpeaker::Event& e : speaker_.events)
            if (e.kind == RecordingSpeaker::Event::Tone && e.hz == hz) return true;
        return false;
    }
    std::string status_before_leaving_;
    // Wrapping decides on which of the three rows a phrase lands, so they are searched together. A
    // phrase that breaks across two rows may not be found; keep the expected texts short.
    std::string reason_rows() { return row_text(kReasonRow) + row_text(kReasonRow + 1) + row_text(kReasonRow + 2); }
};

TEST_F(Station, AScanPassesInLargeGreenAndIsListedAndCounted) {
    shift({"SN77\r"});
    // 0xDB is the full block of the PC character set, from which the large letters are built. The
    // character shows that a verdict is drawn, and the attribute on the next line shows which one.
    EXPECT_EQ(cell_at(kVerdictX, kVerdictRow).ch, 0xDB) << screen_dump();
    EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::Pass)));
    EXPECT_NE(row_text(kReasonRow).find("serial SN77, made 2024-W07"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kReasonRow + 1).find("Next: take the unit off"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow).find("PASS SN77"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kTodayRow - 1).find("Today at s1 (local time)"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kTodayRow).find("1 units, first-pass yield 100.0%"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(5).find("CRT15S.SFD"), std::string::npos);
    EXPECT_NE(row_text(6).find("Station:  s1"), std::string::npos);
    EXPECT_NE(row_text(7).find("Operator: op"), std::string::npos);
    EXPECT_NE(row_text(8).find("Records:  online"), std::string::npos);
    // A pass is silent; the refusals tested below sound 880 Hz.
    EXPECT_TRUE(speaker_.events.empty());
}

TEST_F(Station, AUsedSerialIsAskedWholeAndNoLeavesTheUnitUntouched) {
    text("SN5\r");
    text("SN5\r");
    // Runs in the middle of the script, while the question is still open. The N that shift() adds
    // afterwards replaces these rows with the verdict.
    keys_.check([&] {
        EXPECT_NE(reason_rows().find("serial SN5 already passed on"), std::string::npos) << screen_dump();
        EXPECT_NE(reason_rows().find("Rework this unit? (Y/N)"), std::string::npos) << screen_dump();
    });
    shift({"N"});
    EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::NotTested))) << screen_dump();
    EXPECT_NE(reason_rows().find("already passed"), std::string::npos) << screen_dump();
    EXPECT_NE(reason_rows().find("unit untouched"), std::string::npos) << screen_dump();
    EXPECT_NE(reason_rows().find("Next: check the label"), std::string::npos) << screen_dump();
    // A refused scan is no unit: the list has the one pass.
    EXPECT_NE(row_text(kFirstListRow).find("PASS SN5"), std::string::npos) << screen_dump();
    EXPECT_EQ(row_text(kFirstListRow + 1).find("SN5"), std::string::npos) << screen_dump();
    EXPECT_TRUE(tone_at(880));
    // The refused second scan leaves no unit event either, so the records agree with the list.
    EXPECT_EQ(unit_events().size(), 1u);
}

TEST_F(Station, AScanIntoTheQuestionIsNoAnswerAndALoneYReworks) {
    text("SN5\r");
    text("SN5\r");
    // The Y in this label must not count as consent: it arrives in a burst with other keys,
    // whereas an answer is a key by itself. The check that follows sees the question still open
    // and no second event.
    burst("L27Y-20000013-X\r");  // the next label, a Y inside
    keys_.check([&] {
        EXPECT_NE(row_text(kStatusRow).find("that was a scan, not an answer"), std::string::npos) << screen_dump();
        EXPECT_NE(reason_rows().find("Rework this unit? (Y/N)"), std::string::npos) << screen_dump();
        EXPECT_EQ(unit_events().size(), 1u);
    });
    shift({"y"});
    EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::Pass))) << screen_dump();
    EXPECT_NE(row_text(kReasonRow).find("(rework)"), std::string::npos) << screen_dump();
    EXPECT_EQ(unit_events().size(), 2u);
}

TEST_F(Station, AScanDuringAUnitIsRefusedAndNeverRunAfterIt) {
    bool sent = false;
    at_every_wait(this, [&] {
        // The simulator has counted no presence check until the unit's work reaches the monitor,
        // so the burst lands at the first wait after that, with the unit under way. The flag keeps
        // it to a single burst.
        if (sent || sim().presence_checks() == 0) return;
        sent = true;
        keys_.burst_now("SN2\r");
    });
    shift({"SN1\r"});
    // Without this the test could pass with no scan ever sent during the unit.
    ASSERT_TRUE(sent);
    EXPECT_NE(status_before_leaving_.find("a scan during the unit was refused"), std::string::npos) << screen_dump();
    EXPECT_TRUE(tone_at(880));
    EXPECT_NE(row_text(kFirstListRow).find("PASS SN1"), std::string::npos) << screen_dump();
    EXPECT_EQ(row_text(kFirstListRow + 1).find("SN"), std::string::npos) << screen_dump();
    ASSERT_EQ(unit_events().size(), 1u);
    // The monitor itself is read too: had SN2 run after the unit, its serial would have replaced
    // SN1 in the EEPROM.
    EXPECT_EQ(monitor_edid().serial_text(), std::optional<std::string>("SN1"));
}

TEST_F(Station, ASerialAnotherLiveRunHoldsIsNotTestedAndNeverOfferedForRework) {
    // This second store must stay open through the test, since its session is the one that holds
    // SN9.
    auto other = open_store("s2");
    const records::Reservation held = other->reserve_serial({.serial = "SN9", .product = "x"});
    ASSERT_EQ(held.outcome, records::Reservation::Outcome::Reserved) << held.reason;
    // Its run lives in another process.
    const ProcessIdentity parent = process_of(::getppid());
    records::DatabaseOpened raw = records::open_backend((scratch_->path() / "records.db").string());
    ASSERT_TRUE(raw.db->exec("UPDATE holders SET pid = $1, process_start = $2",
                             {std::to_string(parent.pid), parent.start})
                    .ok);
    text("SN9\r");
    keys_.check([&] {
        EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::NotTested))) << screen_dump();
        EXPECT_NE(reason_rows().find("is held by s2"), std::string::npos) << screen_dump();
        EXPECT_NE(reason_rows().find("still running: unit untouched"), std::string::npos) << screen_dump();
        EXPECT_EQ(reason_rows().find("Rework"), std::string::npos) << screen_dump();
    });
    shift({"y"});  // no question is open: a y is only the start of a code
    EXPECT_TRUE(unit_events().empty());
    // The monitor is checked as well as the records, since "untouched" means that the held serial
    // was not written to it.
    EXPECT_NE(monitor_edid().serial_text(), std::optional<std::string>("SN9"));
}

TEST_F(Station, AFailingMonitorIsAFailAndABadCodeIsNotTested) {
    // The fault is on from the start, yet the first code ends as not tested: a code without digits
    // is refused before the EEPROM's state matters. Only SN8 gets as far as the failing write.
    sim().faults().eeprom_read_only = true;
    text("SN\r");
    keys_.check([&] {
        EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::NotTested))) << screen_dump();
        EXPECT_NE(reason_rows().find("has no digits"), std::string::npos) << screen_dump();
    });
    // Esc asks whether to leave and N declines, so the same run of the screen goes on to take SN8.
    keys({keys::kEsc});
    text("N");  // stays
    shift({"SN8\r"});
    EXPECT_TRUE(verdict_in(line::verdict_attr(line::VerdictKind::Fail))) << screen_dump();
    EXPECT_NE(row_text(kReasonRow).find("verify failed"), std::string::npos) << screen_dump();
    EXPECT_NE(reason_rows().find("Next: set the unit aside for repair"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow).find("FAIL SN8 verify failed"), std::string::npos) << screen_dump();
    EXPECT_EQ(row_text(kFirstListRow + 1).find("SN"), std::string::npos) << screen_dump();
    // One unit, not two: the code without digits does not count. Zero first-try passes out of one
    // give 0.0%.
    EXPECT_NE(row_text(kTodayRow).find("1 units, first-pass yield 0.0%"), std::string::npos) << screen_dump();
}

TEST_F(Station, TheLastUnitsComeFromTheRecordsAfterARestartAndF2ChangesTheOperator) {
    shift({"SN1\r", "SN2\r"});
    // The new store is opened before the assignment destroys the old one, so both are open on the
    // file for a moment. The second run of the screen can know SN1 and SN2 only from that file.
    store_ = open_store("s1");  // the station started again
    keys({keys::fkey(2)});
    text("badge-4711\r");
    shift({});
    EXPECT_NE(row_text(kFirstListRow).find("PASS SN2"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(kFirstListRow + 1).find("PASS SN1"), std::string::npos) << screen_dump();
    EXPECT_NE(row_text(7).find("Operator: badge-4711"), std::string::npos) << screen_dump();
    // The badge has to reach the store's session, not just the screen.
    EXPECT_EQ(store_->session().operator_name, "badge-4711");
}

TEST_F(Station, WithWaitSwapTheNextScanWaitsForTheMonitorToBeChanged) {
    // -1 means that no pass has been recorded yet. The hook then sets 0 and counts every wait from
    // there: counts 1 to 4 make the monitor absent, and 5 onwards make it present again.
    int waits_after_verdict = -1;
    at_every_wait(this, [&] {
        // The operator takes the monitor off after the verdict and, four polls on, puts the
        // next one on.
        if (waits_after_verdict < 0 && !unit_events().empty() && unit_events()[0].result == records::Result::Ok)
            waits_after_verdict = 0;
        if (waits_after_verdict < 0) return;
        sim().faults().absent = ++waits_after_verdict <= 4;
    });
    text("SN1\r");
    // This check is next in the script after the scan, so its place is the proof: the station did
    // not come back for another key until the monitor had been away and returned.
    keys_.check([&] {
        EXPECT_GT(waits_after_verdict, 4);
        EXPECT_FALSE(sim().faults().absent);
    });
    shift({}, {.wait_swap = true});
    EXPECT_EQ(status_before_leaving_.find("swap"), std::string::npos) << screen_dump();
}

// The relative luminance contrast of two colours of a palette (WCAG 2).
double contrast(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    const auto lum = [](const std::array<int, 3>& c) {
        double l = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (std::size_t i = 0; i < 3; ++i) {
            const double v = c[i] / 255.0;
            // Undoes the sRGB gamma before weighting: dark values lie on a straight segment, the
            // others on a power curve. Weighting the raw values instead would give wrong ratios.
            l += weights[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    const double la = lum(a), lb = lum(b);
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1. White on black gives 1.05 / 0.05 = 21, the largest possible.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(StationColours, EveryVerdictReadsAtFourAndAHalfToOneInTheVgaAndXtermPalettes) {
    using Palette = std::array<std::array<int, 3>, 16>;
    // PC colour numbers 0-15 as a VGA card shows them, and as xterm's default ANSI colours
    // show them (the terminal maps the PC's colours onto its own).
    const Palette vga = {{{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
                          {170, 85, 0}, {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},
                          {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
    const Palette xterm = {{{0, 0, 0}, {0, 0, 238}, {0, 205, 0}, {0, 205, 205}, {205, 0, 0}, {205, 0, 205},
                            {205, 205, 0}, {229, 229, 229}, {127, 127, 127}, {92, 92, 255}, {0, 255, 0},
                            {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}}};
    const std::uint8_t attributes[] = {line::verdict_attr(line::VerdictKind::Pass),
                                       line::verdict_attr(line::VerdictKind::Fail),
                                       line::verdict_attr(line::VerdictKind::NotTested), line::list_attr(true),
                                       line::list_attr(false)};
    // The low four bits of an attribute are the text colour and bits 4 to 6 the background, so
    // 0x1F is colour 15 on colour 1. Bit 7 is masked off because in PC text mode it can mean
    // blinking.
    for (const Palette* palette : {&vga, &xterm})
        for (const std::uint8_t a : attributes)
            EXPECT_GE(contrast((*palette)[a & 0x0F], (*palette)[(a >> 4) & 0x07]), 4.5)
                << "attribute " << hex_byte(a) << (palette == &vga ? " in VGA" : " in xterm");
}

TEST(StationText, ReasonsWrapAtWordsAndAreKeptWhole) {
    struct Case {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"serial SN5 is held by st1 since 08:00", 16, {"serial SN5 is", "held by st1", "since 08:00"}},
        {"short", 16, {"short"}},
        {"a 0123456789ABCDEFGH word", 8, {"a", "01234567", "89ABCDEF", "GH word"}},
        {"", 8, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(line::wrap_words(c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace line_test
