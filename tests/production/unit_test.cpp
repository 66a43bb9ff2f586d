// One unit through the flow, on the simulated monitor and a SQLite records file.
#include <gtest/gtest.h>

#include "line_fixture.h"
#include "platform/os/wait_hooks.h"
#include "records/records.h"

namespace line_test {
namespace {

using line::Verdict;

// The tests push units through the line with unit() and compare what comes back with what was left
// behind: the returned result, the simulated monitor's EDID, frames and counters, and the event
// rows or report read from the store. The fixture's setup_, store_, clock_ and simulator are
// shared state, so the order of statements matters: a fault, a reset or a new setup applies to the
// runs after it, while records stay in the store for the whole test. Refusals are proved by what
// did not change as well as by their verdict.
TEST_F(LineTest, APassedUnitCarriesItsSerialAndWeekAndIsRecordedOnce) {
    const line::UnitResult r = unit("SN00012345");
    ASSERT_EQ(r.verdict, Verdict::Pass) << r.reason;
    EXPECT_EQ(r.verify_errors, 0);
    EXPECT_EQ(r.inspection, "ok");
    EXPECT_FALSE(r.rework);

    const edid::Decoded got = monitor_edid();
    // The number field drops the code's leading zeros, 00012345 becoming 12345, while the text
    // field keeps all ten characters.
    EXPECT_EQ(got.serial, 12345u);
    EXPECT_EQ(got.serial_text(), std::optional<std::string>("SN00012345"));
    EXPECT_EQ(got.made.week, 7);
    EXPECT_EQ(got.made.year, 2024);
    EXPECT_TRUE(got.checksum_ok);

    const std::vector<records::EventRow> events = unit_events();
    // An assertion, because events[0] below would be out of range on an empty list.
    ASSERT_EQ(events.size(), 1u);
    const records::EventRow& e = events[0];
    EXPECT_EQ(e.result, records::Result::Ok);
    EXPECT_EQ(e.unit, std::optional<std::string>("SN00012345"));
    EXPECT_EQ(e.details["code"], "SN00012345");
    EXPECT_EQ(e.details["serial"], 12345);
    EXPECT_EQ(e.details["serial_text"], "SN00012345");
    // The week is padded to two digits in the record: week 7 is written W07.
    EXPECT_EQ(e.details["made"], "2024-W07");
    EXPECT_EQ(e.details["rework"], false);
    EXPECT_EQ(e.details["verify_errors"], 0);
    EXPECT_EQ(e.details["inspection"], "ok");
    // 256 characters is two hex digits for each of the 128 bytes of an EDID block.
    EXPECT_EQ(e.details["edid"].get<std::string>().size(), 256u);
    for (const char* step : {"reserve", "presence", "write", "inspect"}) EXPECT_TRUE(e.details["time_ms"].contains(step));
    // The EDID write's frames and waits: at least its settle and read pauses.
    EXPECT_GE(e.details["time_ms"]["write"].get<int>(), 8 * 50 + 100);
}

// The inspection reads what a PC will see, at 0x50: a port that still serves the EDID of
// power-on fails the unit with what to do, and a monitor with no DDC port is read back
// through the display, which the event says.
TEST_F(LineTest, TheInspectionReadsTheEdidAsAPcReadsItAndSaysHow) {
    line::UnitResult r = unit("SN1");
    ASSERT_EQ(r.verdict, Verdict::Pass) << r.reason;
    EXPECT_EQ(r.inspection_via, "ddc");
    EXPECT_GT(sim().monitor().ddc_reads(), 0);
    EXPECT_EQ(unit_events().back().details["inspection_via"], "ddc");
    EXPECT_TRUE(unit_events().back().details["inspection_note"].is_null());

    // Set without a reset, so the monitor goes on serving the EDID written for SN1. That is why
    // the inspection below reports serial number 1 where it wanted 2.
    sim().faults().ddc_stale = true;
    r = unit("SN2");
    EXPECT_EQ(r.verdict, Verdict::InspectionFailed);
    // The write is verified apart from the inspection, so the verdict is InspectionFailed and not
    // VerifyFailed.
    EXPECT_EQ(r.verify_errors, 0) << "the EEPROM took the new EDID";
    EXPECT_EQ(r.reason, "the PC still reads the old EDID: power the monitor off and on, then scan again");
    EXPECT_NE(r.inspection.find("serial number 1, not 2"), std::string::npos) << r.inspection;
    EXPECT_EQ(unit_events().back().result, records::Result::Failed);
    EXPECT_EQ(unit_events().back().details["reason"], r.reason);
    // The test does not clear ddc_stale: the power cycle is the one thing changed before the
    // retry. SN2 can be used again because its first run failed.
    sim().monitor().power_on();  // the operator switches the monitor off and on
    r = unit("SN2");
    EXPECT_EQ(r.verdict, Verdict::Pass) << r.reason;

    // The reset drops ddc_stale, so it has to come before the next fault is set.
    sim().reset();
    sim().faults().ddc_absent = true;
    r = unit("SN3");
    EXPECT_EQ(r.verdict, Verdict::Pass) << r.reason;
    EXPECT_EQ(r.inspection_via, "display");
    const nlohmann::json details = unit_events().back().details;
    EXPECT_EQ(details["inspection_via"], "display");
    EXPECT_EQ(details["inspection_note"], "nothing answers at 0x50 (DDC2B): read back through the display");
}

TEST_F(LineTest, AUsedSerialIsRefusedWithoutBusTrafficUnlessReworked) {
    ASSERT_TRUE(unit("SN1").passed());
    // Both counters are taken after the first pass, so any frame or presence check made by the
    // refused run would show as a difference.
    const std::size_t frames = sim().frames().size();
    const int checks = sim().presence_checks();

    const line::UnitResult again = unit("SN1");
    EXPECT_EQ(again.verdict, Verdict::Taken);
    // The reason is matched in two pieces because the time of the first pass stands between them.
    EXPECT_NE(again.reason.find("serial SN1 already passed on "), std::string::npos) << again.reason;
    EXPECT_NE(again.reason.find(" at s1"), std::string::npos) << again.reason;
    EXPECT_EQ(sim().frames().size(), frames);
    EXPECT_EQ(sim().presence_checks(), checks);

    const line::UnitResult rework = unit("SN1", true);
    ASSERT_EQ(rework.verdict, Verdict::Pass) << rework.reason;
    EXPECT_TRUE(rework.rework);
    const std::vector<records::EventRow> events = unit_events();
    // Three runs give two rows: the refused run in the middle adds none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].details["rework"], true);

    const records::Read<records::Report> report = store_->report({});
    ASSERT_TRUE(report.value);
    // The total counts serials, not runs: a pass and then a rework of SN1 is one unit, one rework
    // and one pass, and the rework does not take away its first pass.
    EXPECT_EQ(report.value->total.units, 1);
    EXPECT_EQ(report.value->total.reworks, 1);
    EXPECT_EQ(report.value->total.passed, 1) << "a rework passes the same unit again";
    EXPECT_EQ(report.value->total.first_pass, 1);
}

TEST_F(LineTest, ACodeWithNoSerialOrAModelWithABrokenEdidTouchesNothing) {
    setup_ = station("s1", {.serial_slice = "1-4"});
    // The slice 1-4 needs four characters and AB has two. ABCD fills the slice but gives no digits
    // for the serial number.
    EXPECT_EQ(unit("AB").verdict, Verdict::BadCode);
    EXPECT_EQ(unit("ABCD").verdict, Verdict::BadCode);  // no digits
    setup_.model.block[0] = 0x12;                          // no header
    // AB12 satisfies the slice and has digits, so the broken model is what stops this run.
    const line::UnitResult broken = unit("AB12");
    EXPECT_EQ(broken.verdict, Verdict::ModelRefused);
    EXPECT_NE(broken.reason.find("header"), std::string::npos) << broken.reason;
    // Checked after all three runs, so none of them may have sent a frame, looked for the display
    // or left an event.
    EXPECT_TRUE(sim().frames().empty());
    EXPECT_EQ(sim().presence_checks(), 0);
    EXPECT_TRUE(unit_events().empty());
    const records::Read<records::Report> report = store_->report({});
    ASSERT_TRUE(report.value);
    EXPECT_EQ(report.value->total.units, 0);
}

// One row of the table: fault is the text given to parse_sim_fault, and reason is a fragment that
// the run's reason must contain, not the whole of it.
struct FaultCase {
    const char* fault;
    Verdict verdict;
    records::Result result;
    const char* reason;
};

TEST_F(LineTest, AMonitorThatFailsIsRecordedWithTheReasonAndItsSerialCanBeTriedAgain) {
    const FaultCase cases[] = {
        {"absent", Verdict::NoDisplay, records::Result::Refused, "did not answer"},
        {"eeprom-ro", Verdict::VerifyFailed, records::Result::Failed, "verify failed"},
        {"corrupt=20", Verdict::VerifyFailed, records::Result::Failed, "1 byte read back different"},
    };
    int n = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        SimFaults faults;
        std::string error;
        ASSERT_TRUE(parse_sim_fault(c.fault, faults, error)) << error;
        sim().reset(faults);
        // Each case gets its own serial, F1 to F3, because the store is not emptied between cases
        // and an earlier pass would turn the run into Taken.
        const std::string code = "F" + std::to_string(++n);
        const line::UnitResult r = unit(code);
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_EQ(unit_events().back().result, c.result);
        EXPECT_EQ(unit_events().back().details["reason"], r.reason);
        // A failed unit's serial is free for the next try, which counts as a rework.
        sim().reset();
        const line::UnitResult next = unit(code);
        EXPECT_EQ(next.verdict, Verdict::Pass) << next.reason;
        EXPECT_TRUE(next.rework);
    }
    const records::Read<records::Report> report = store_->report({});
    ASSERT_TRUE(report.value);
    // Six runs over three serials count as three units. Each first try failed, so first_pass stays
    // 0 and the passes are counted as rework_passes.
    EXPECT_EQ(report.value->total.units, 3);
    EXPECT_EQ(report.value->total.failed, 0) << "each passed at its second try";
    EXPECT_EQ(report.value->total.rework_passes, 3);
    EXPECT_EQ(report.value->total.first_pass, 0);
    // The list still names units that failed once, even though total.failed is 0 after their
    // retries.
    EXPECT_EQ(report.value->failed_units.size(), 3u);
    // Failures are grouped by kind: eeprom-ro and corrupt=20 both fall under "verify failed",
    // which makes 2, and the absent display is the other entry.
    ASSERT_EQ(report.value->total.failures.size(), 2u);
    EXPECT_EQ(report.value->total.failures[0], (std::pair<std::string, std::int64_t>{"verify failed", 2}));
}

TEST_F(LineTest, TheStationsOwnUnfinishedUnitIsTakenUpAsAReworkAnotherStationsIsNot) {
    // A unit cut off after its reservation: the claim has no result.
    const records::Reservation cut = store_->reserve_serial({.serial = "K9", .unit = "K9"});
    ASSERT_EQ(cut.outcome, records::Reservation::Outcome::Reserved);

    // The second station needs its own setup and store handle, and run_unit is called directly
    // because unit() works as s1.
    line::StationSetup other = station("s2");
    std::unique_ptr<records::Store> s2 = open_store("s2");
    const line::UnitResult elsewhere = line::run_unit(*s2, other, "K9", false);
    EXPECT_EQ(elsewhere.verdict, Verdict::Taken);
    EXPECT_NE(elsewhere.reason.find("held by s1"), std::string::npos) << elsewhere.reason;

    const line::UnitResult here = unit("K9");
    ASSERT_EQ(here.verdict, Verdict::Pass) << here.reason;
    // No rework was asked for: taking up the station's own open claim sets the flag by itself.
    EXPECT_TRUE(here.rework);
}

TEST_F(LineTest, WithTheSerialNumberOffTheFieldIsZeroAndTheTextCarriesTheSerial) {
    // The slice counts from 1 and includes both ends: characters 5 to 9 of LOT-XYZ42-REV are
    // XYZ42.
    setup_ = station("s1", {.serial_slice = "5-9", .serial_number = "none"});
    ASSERT_TRUE(unit("LOT-XYZ42-REV").passed());
    const edid::Decoded got = monitor_edid();
    EXPECT_EQ(got.serial, 0u);
    EXPECT_EQ(got.serial_text(), std::optional<std::string>("XYZ42"));
}

TEST_F(LineTest, ACodeThatIsNoCodeOfTheLineIsRefusedBeforeAnythingIsDone) {
    struct Case {
        std::string pattern;
        std::string code;
        bool taken;
        std::string reason;
    };
    // An empty pattern leaves the default rule against inner spaces. A given pattern has to cover
    // the whole code: L27-123456-X contains a match but is refused for its extra ending.
    const Case cases[] = {
        {"", "1000 003", false, "has a space inside: a misread"},
        {"", "SN 5", false, "has a space inside"},
        {"", "SN6   ", true, ""},  // trailing spaces are a label's padding
        {"L[0-9]{2}-[0-9]{6}", "L27-123456", true, ""},
        {"L[0-9]{2}-[0-9]{6}", "L27-123456-X", false, "does not match --code-pattern"},
        {"L[0-9]{2}-[0-9]{6}", "7-123456", false, "does not match --code-pattern"},
        {"[0-9]{4} [0-9]{3}", "1000 004", true, ""},  // the pattern says spaces belong
    };
    for (const Case& c : cases) {
        // The store carries over from case to case, so the accepted codes must have different
        // serials.
        setup_ = station("s1", {.code_pattern = c.pattern});
        const line::UnitResult r = unit(c.code);
        EXPECT_EQ(r.passed(), c.taken) << c.code << ": " << r.reason;
        if (!c.taken) {
            EXPECT_EQ(r.verdict, Verdict::BadCode) << c.code;
            EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
            EXPECT_TRUE(r.untouched_refusal());
        }
    }
    std::string why;
    // The bracket is left open, so the pattern is refused when the setup is made, before any code
    // is scanned.
    EXPECT_FALSE(line::make_setup({.model_file = setup_.model.file, .code_pattern = "L[0-9"}, 0, why));
    EXPECT_NE(why.find("--code-pattern 'L[0-9' is not a regular expression"), std::string::npos) << why;
}

TEST_F(LineTest, TwoTextsWithOneSerialNumberPassOnce) {
    // The pattern allows spaces so that both texts are valid codes. Without its space 1000 003 is
    // 1000003, and 01000003 loses its leading zero to give the same number.
    setup_ = station("s1", {.code_pattern = "[0-9 ]+"});
    ASSERT_TRUE(unit("1000 003").passed());
    const std::vector<std::uint8_t> before = sim().eeprom_bytes(kEdidBlockByte, kEdidAt, 128);
    const line::UnitResult again = unit("01000003");
    EXPECT_EQ(again.verdict, Verdict::Taken);
    EXPECT_NE(again.reason.find("serial number 1000003 already passed as 1000 003 on "), std::string::npos)
        << again.reason;
    EXPECT_NE(again.reason.find(" at s1"), std::string::npos) << again.reason;
    // The number belongs to a unit with another text, so the refusal does not offer a rework.
    EXPECT_FALSE(again.reworkable);
    EXPECT_EQ(sim().eeprom_bytes(kEdidBlockByte, kEdidAt, 128), before) << "the monitor was written";
}

TEST_F(LineTest, ARunHeldUpPastHalfTheSilenceBoundGivesItsUnitUpUntouched) {
    // The run is stopped (a debugger, a starved machine) while it waits for the display.
    bool held_up = false;
    // The hook runs at every wait. It holds off until a presence check has been made, when the
    // serial is already reserved, and held_up keeps the clock from jumping more than once.
    at_every_wait(this, [&] {
        if (held_up || sim().presence_checks() == 0) return;
        held_up = true;
        // The jump is the full silence bound, well past half of it. The cast comes first so that
        // the product in microseconds is worked out in 64 bits.
        clock_.advance_us(static_cast<std::uint64_t>(records::kHolderSilenceSeconds) * 1000000);
    });
    const std::vector<std::uint8_t> before = sim().eeprom_bytes(kEdidBlockByte, kEdidAt, 128);
    const line::UnitResult r = unit("SN31");
    // The hook refers to the local held_up, so it is dropped before the assertions, which could
    // leave the test early, and before the second run.
    drop_wait_hook(this);
    // Without this the test could go on although the hook never moved the clock.
    ASSERT_TRUE(held_up);
    EXPECT_EQ(r.verdict, Verdict::RecordsError);
    EXPECT_NE(r.reason.find("held up too long to keep its claim"), std::string::npos) << r.reason;
    EXPECT_TRUE(r.untouched_refusal());
    EXPECT_EQ(sim().eeprom_bytes(kEdidBlockByte, kEdidAt, 128), before);
    // Its claim ended as failed: the serial may be tried again at once.
    EXPECT_TRUE(unit("SN31").passed());
}

}  // namespace
}  // namespace line_test
