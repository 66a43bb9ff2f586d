/*
 * Runs the service commands that ask before they act, and checks the window they draw, the keys
 * they obey, the bytes they put on the bus and the waits in between. A table holds the expected
 * screen, frame and waits of five commands, and the parameterised tests walk it for leaving, for
 * answering yes and for an extended key. A second fixture injects bus faults to see which commands
 * repeat a refused frame, what the result line says and how Esc ends the waiting. Keys are queued
 * before each run, since the command takes them while it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "service/service.h"
#include "service/service_test.h"

namespace {

// Text cells counted from 0: left, top, right, bottom. Both edges belong to the rectangle, so {16,
// 8, 63, 20} covers 48 columns by 13 rows.
struct Rect {
    int l, t, r, b;
};
struct At {
    int x, y;
    const char* text;
};
struct Confirmed {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    void (*command)();
    Rect outer;
    At title;
    Rect inner;
    At question;
    At key_line;
    // Starts one column left of the outer box, and for the two Preset commands six rows above it,
    // so it is checked apart from outer.
    Rect clear;
    // The last byte is the XOR of those before it: for PresetStart 0x6E ^ 0x50 ^ 0x84 ^ 0x03 gives
    // 0xB9, and ^ 0xE0 gives 0x59.
    std::vector<std::uint8_t> frame;
    At result;  // text nullptr: no result line
    std::vector<unsigned> after_waits;
};

const Confirmed kCommands[] = {
    {"PresetStart", adj_start, {17, 11, 63, 20}, {33, 11, "<< ADJUST START >>"}, {20, 13, 60, 15},
     {22, 14, " Do you want to Start auto adjust ? "}, {20, 17, "'Y' Key : You can start to adjust !!"},
     {16, 5, 63, 20}, {0x6E, 0x50, 0x84, 0x03, 0xE0, 0x00, 0x00, 0x59}, {0, 0, nullptr}, {}},
    {"PresetExit", adj_exit, {17, 11, 63, 20}, {33, 11, "<< ADJUST EXIT >>"}, {20, 13, 60, 15},
     {22, 14, " Do you want to Quit auto adjust  ? "}, {20, 17, "'Y' Key : will Quit auto adjust !!"},
     {16, 5, 63, 20}, {0x6E, 0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B}, {0, 0, nullptr}, {}},
    {"Degauss", degauss_adj, {17, 10, 63, 20}, {30, 10, "<< DEGAUSSING SERVICE >>"}, {23, 12, 57, 14},
     {25, 13, " Do you want to DEGAUSS tube ?"}, {18, 16, " 'Y' KEY: Your monotor will be degussed !!!"},
     {16, 8, 63, 20}, {0x6E, 0x50, 0x84, 0x03, 0x00, 0x00, 0x00, 0xB9},
     {24, 19, " Your Monitor was degaussed !"}, {30, 500}},
    {"ElapsedTime", InitElapsedTime, {17, 10, 63, 20}, {28, 10, "<< INIT CDT ELAPSED TIME >>"},
     {23, 12, 57, 14}, {25, 13, "Do you want to initialize time?"},
     {18, 16, " 'Y' KEY: CDT elapsed time will be zero!!!"}, {16, 8, 63, 20},
     {0x6E, 0x50, 0x84, 0x03, 0xE9, 0x00, 0x00, 0x50}, {24, 19, " CDT elapsed time was initialized!"},
     {30, 500}},
    {"EepromClear", eeprom_clr, {17, 10, 63, 20}, {30, 10, "<< EEPROM ALL CLEAR >>"}, {23, 12, 57, 14},
     {25, 13, " Do you want to clear EEPROM ?"}, {21, 16, " 'Y' KEY:All EEPROM will be erased !!!"},
     {16, 8, 63, 20}, {0x6E, 0x50, 0x84, 0x03, 0xE4, 0x00, 0x00, 0x5D},
     {24, 19, " All data in EEPROM are erased !!!!"},
     // the settle, the read-back of the four blocks (eight reads), the result's wait
     {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of a dump of its bytes.
void PrintTo(const Confirmed& c, std::ostream* os) { *os << c.name; }

class ConfirmedTest : public ServiceTest, public ::testing::WithParamInterface<Confirmed> {};

// The title sits on the top border of the outer box, which works because expect_box looks only at
// the corners and the cells next to the top left one. 0x9B is bright cyan on blue with the blink
// bit 0x80 set.
void expect_window(const Cells& s, const Confirmed& c) {
    expect_box(s, c.outer.l, c.outer.t, c.outer.r, c.outer.b, 0x1F);
    expect_text(s, c.title.x, c.title.y, c.title.text, 0x9B);
    expect_box(s, c.inner.l, c.inner.t, c.inner.r, c.inner.b, 0x7F);
    expect_text(s, c.question.x, c.question.y, c.question.text, 0x70);
    expect_text(s, c.key_line.x, c.key_line.y, c.key_line.text, 0x1F);
}

TEST_P(ConfirmedTest, OtherKeysWaitAndEscOrNLeaveWithoutSending) {
    const Confirmed& c = GetParam();
    for (char leave : {'\x1b', 'n'}) {
        SCOPED_TRACE(leave == 'n' ? "N" : "Esc");
        // Empties the recorded reads, so that reads[0] below belongs to this round. The monitor
        // keeps its frame record, which must stay empty over both rounds.
        restart();
        // Characters beyond ASCII whose low seven bits are 'Y', 'N' and Esc: none of them.
        press({key_of_char('x'), keys::kEnter, keys::kLeft, 0x00D9, 0x00CE, 0x009B, key_of_char(leave)});
        run(c.command);
        ASSERT_EQ(keys_.reads.size(), 7u);
        expect_window(keys_.reads[0].cells, c);
        EXPECT_TRUE(keys_.reads[6].cells == keys_.reads[0].cells) << "a key other than Y, N or Esc changed the screen";
        expect_cleared(g_screen.cells, c.clear.l, c.clear.t, c.clear.r, c.clear.b);
        // With l = 16 and r = 63 this looks at columns 15 and 64 of the bottom row, which must
        // still be grey on black.
        EXPECT_EQ(attr_at(c.clear.l - 1, c.clear.b), 0x07) << "cleared outside its rectangle";
        EXPECT_EQ(attr_at(c.clear.r + 1, c.clear.b), 0x07) << "cleared outside its rectangle";
        EXPECT_EQ(current_window(), TextWindow{});
        EXPECT_TRUE(frames_sent().empty());
        EXPECT_TRUE(clock_.sleeps.empty());
    }
}

TEST_P(ConfirmedTest, YesSendsTheFrameShowsTheResultAndClears) {
    const Confirmed& c = GetParam();
    press({key_of_char('y')});
    run(c.command);
    // frames_written drops the 0xE7 memory reads, so the read-back of EepromClear does not count
    // here.
    EXPECT_EQ(frames_written(), std::vector<std::vector<std::uint8_t>>{c.frame});
    expect_cleared(g_screen.cells, c.clear.l, c.clear.t, c.clear.r, c.clear.b);

    // The presence check (5 ms), the frame's own 5 ms, then the waits after the frame; the
    // result line shows during the last one.
    std::vector<unsigned> waits{5, 5};
    waits.insert(waits.end(), c.after_waits.begin(), c.after_waits.end());
    EXPECT_EQ(clock_.sleeps, waits);
    EXPECT_EQ(bus_.monitor().presence_checks(), 1);
    if (c.result.text != nullptr) {
        ASSERT_GE(probe_.shots.size(), 2u);
        const Cells& during = probe_.shots.back().cells;
        // The screen is taken before each wait, so the last shot has the result line and the one
        // before it must not have it yet.
        const Cells& before = probe_.shots[probe_.shots.size() - 2].cells;
        expect_text(during, c.result.x, c.result.y, c.result.text, 0x1E);
        EXPECT_NE(text_in(before, c.result.x, c.result.y, 6), std::string(c.result.text).substr(0, 6))
            << "the result line came before the first wait";
        expect_window(during, c);
    }
}

// The key reader hands an extended key over as 0 and then its scan code, each tested alone:
// Shift+F6 (scan code 0x59) answers 'Y' like the letter.
TEST_P(ConfirmedTest, ShiftF6AnswersYes) {
    const Confirmed& c = GetParam();
    press({keys::kShiftF6});
    run(c.command);
    EXPECT_EQ(frames_written(), std::vector<std::vector<std::uint8_t>>{c.frame});
}

INSTANTIATE_TEST_SUITE_P(Commands, ConfirmedTest, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

const Bytes kPresetExitFrame{0x6E, 0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B};
const Bytes kEepromClearFrame{0x6E, 0x50, 0x84, 0x03, 0xE4, 0x00, 0x00, 0x5D};
// Index from 0 of the last byte in the eight-byte frames. In SimFaults::nacks the frame number
// counts from 1 and the byte from 0.
constexpr int kChecksumByte = 7;

class RepeatedFrameTest : public ServiceTest {};

TEST_F(RepeatedFrameTest, ChecksumRefusedTwiceSendsTheFrameThreeTimes) {
    const struct {
        void (*command)();
        const Bytes& frame;
    } cases[] = {{adj_exit, kPresetExitFrame}, {eeprom_clr, kEepromClearFrame}};
    for (const auto& c : cases) {
        SimFaults faults;
        // Frames 1 and 2 are refused at their last byte, so the third is the first that can be
        // accepted. The reset in start_monitor restarts that numbering for each command.
        faults.nacks = {{1, kChecksumByte}, {2, kChecksumByte}};
        start_monitor(faults);
        press({key_of_char('y')});
        run(c.command);
        EXPECT_EQ(frames_written(), (std::vector<Bytes>{c.frame, c.frame, c.frame}));
        // At least three, as eeprom_clr adds its read-back frames after the accepted one.
        ASSERT_GE(bus_.monitor().frames().size(), 3u);
        EXPECT_FALSE(bus_.monitor().frames()[1].accepted);
        EXPECT_TRUE(bus_.monitor().frames()[2].accepted);
    }
}

TEST_F(RepeatedFrameTest, EscEndsTheRepetitionWithoutTheResultLine) {
    SimFaults faults;
    // The refusals end after frame 1000, so a command deaf to Esc would get through at frame 1001
    // and fail the size check below.
    for (int frame = 1; frame <= 1000; ++frame) faults.nacks.push_back({frame, kChecksumByte});
    start_monitor(faults);
    press({key_of_char('y'), keys::kEsc});
    run(eeprom_clr);
    EXPECT_FALSE(frames_sent().empty());
    EXPECT_LT(frames_sent().size(), 1000u);
    for (const ScreenProbe::Shot& shot : probe_.shots)
        EXPECT_NE(text_in(shot.cells, 24, 19, 8), " All dat") << "the result line showed after Esc";
    for (unsigned ms : clock_.sleeps) EXPECT_NE(ms, 100u) << "the result waits ran after Esc";
    expect_cleared(g_screen.cells, 16, 8, 63, 20);
}

// A frame sent once that the monitor refused shows that it did not answer, never the
// success text; the waits stay as they are.
TEST_F(RepeatedFrameTest, RefusedFrameShowsNoAnswerInsteadOfTheResult) {
    const struct {
        void (*command)();
        const char* success;
    } cases[] = {{degauss_adj, " Your Monitor was degaussed !"}, {InitElapsedTime, " CDT elapsed time was initialized!"}};
    for (const auto& c : cases) {
        for (int byte : {1, kChecksumByte}) {
            SCOPED_TRACE(c.success);
            SCOPED_TRACE(byte);
            SimFaults faults;
            faults.nacks = {{1, byte}};
            start_monitor(faults);
            press({key_of_char('y')});
            run(c.command);
            // One frame only: unlike adj_exit and eeprom_clr, these two commands do not repeat a
            // refused frame.
            ASSERT_EQ(frames_sent().size(), 1u);
            EXPECT_FALSE(bus_.monitor().frames()[0].accepted);
            EXPECT_EQ(clock_.sleeps, (std::vector<unsigned>{5, 5, 30, 500}));
            ASSERT_FALSE(probe_.shots.empty());
            const Cells& during = probe_.shots.back().cells;
            expect_text(during, 24, 19, " The monitor refused the command !", 0x1E);
            EXPECT_NE(text_in(during, 24, 19, 12), std::string(c.success).substr(0, 12));
            expect_cleared(g_screen.cells, 16, 8, 63, 20);
        }
    }
}

// SDA stuck low would read as an acknowledge at every clock: the monitor never answers,
// the command waits for it and Esc leaves without a result line.
TEST_F(RepeatedFrameTest, SdaStuckLowIsNoAnswer) {
    for (void (*command)() : {degauss_adj, InitElapsedTime, eeprom_clr, adj_exit}) {
        SimFaults faults;
        faults.sda_stuck_low = true;
        start_monitor(faults);
        clock_.limit_ms = 60'000;
        // The y answers the question; the Esc stays queued for the wait on the monitor.
        press({key_of_char('y'), keys::kEsc});
        run(command);
        EXPECT_TRUE(frames_sent().empty());
        EXPECT_EQ(bus_.monitor().presence_checks(), 0);
        for (const ScreenProbe::Shot& shot : probe_.shots) {
            EXPECT_NE(text_in(shot.cells, 24, 19, 5), " Your");
            EXPECT_NE(text_in(shot.cells, 24, 19, 5), " CDT ");
            EXPECT_NE(text_in(shot.cells, 24, 19, 5), " All ");
        }
        // adj_exit clears from row 5, so rows 8 to 20 are the part common to all four commands.
        expect_cleared(g_screen.cells, 16, 8, 63, 20);
    }
}

TEST_F(RepeatedFrameTest, EscLeavesThePresenceWaitOfAnAbsentMonitor) {
    SimFaults faults;
    faults.absent = true;
    start_monitor(faults);
    clock_.limit_ms = 60'000;
    press({key_of_char('y'), keys::kEsc});
    run(degauss_adj);
    EXPECT_TRUE(frames_sent().empty());
    // Without this check a command that left at once, before looking for the monitor, would pass
    // as well.
    EXPECT_FALSE(clock_.sleeps.empty()) << "the presence wait did not run";
    expect_cleared(g_screen.cells, 16, 8, 63, 20);
    EXPECT_EQ(current_window(), TextWindow{});
}

}  // namespace
