/*
 * Checks the two EEPROM dump screens, qz4_eeprom1 and qz4_eeprom2, which each read two 256-byte
 * blocks from the simulated monitor and show them side by side as hex. digits builds the expected
 * text of a row from the monitor's own memory, and expect_dump compares the box with it. The dump
 * is taken from the snapshot at the key wait, since the screen is cleared after the key. Further
 * tests cover byte-by-byte display, leaving early with Esc, the borders the box overlaps and how
 * often the terminal is refreshed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eeprom/eeprom.h"
#include "platform/os/clock.h"
#include "platform/term/term_view.h"
#include "shell/screen/main_frame.h"
#include "support/pty.h"
#include "service/service_test.h"

namespace {

class ReadoutTest : public ServiceTest {};

// The 32 digits of one dump row: sixteen bytes of block from offset.
std::string digits(const SimMonitor& m, std::uint8_t block, int offset) {
    std::string s;
    for (int i = 0; i < 16; ++i) s += hex_byte(m.eeprom_at(block, static_cast<std::uint8_t>(offset + i)));
    return s;
}

// Each row holds sixteen bytes of both blocks: a label at column 3 and 32 digits at 7 to 38 for
// the first, a label at 40 and digits at 44 to 75 for the second. The right labels go on from 256,
// so they run from 100: to 1F0:.
void expect_dump(const Cells& s, const SimMonitor& m, std::uint8_t first, std::uint8_t second) {
    expect_box(s, 1, 5, 77, 22, 0x61);
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        char left[8], right[8];
        std::snprintf(left, sizeof left, "%03X:", 16 * r);
        std::snprintf(right, sizeof right, "%03X:", 256 + 16 * r);
        expect_text(s, 3, 6 + r, left, 0x61);  // standard output keeps the box colours
        expect_text(s, 7, 6 + r, digits(m, first, 16 * r), 0x1F);
        expect_text(s, 40, 6 + r, right, 0x61);
        expect_text(s, 44, 6 + r, digits(m, second, 16 * r), 0x1F);
    }
}

TEST_F(ReadoutTest, BothScreensRequestTheirBlocksAndShowTheDump) {
    const struct {
        const char* name;
        int (*command)();
        std::uint8_t first, second;
        // A block is fetched in two halves, from offsets 0x00 and 0x80, so two blocks take four
        // requests. The final byte is the XOR of those before it; only the offset differs between
        // the halves, which turns 0xF6 into 0x76.
        std::vector<Bytes> requests;
    } cases[] = {
        {"EEP1/2", qz4_eeprom1, 0xA8, 0xAA,
         {{0x6E, 0x50, 0x84, 0x03, 0xE7, 0xA8, 0x00, 0xF6}, {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xA8, 0x80, 0x76},
          {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAA, 0x00, 0xF4}, {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAA, 0x80, 0x74}}},
        {"EEP3/4", qz4_eeprom2, 0xAC, 0xAE,
         {{0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAC, 0x00, 0xF2}, {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAC, 0x80, 0x72},
          {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x00, 0xF0}, {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_monitor({});
        for (int i = 0; i < 256; ++i) {  // every byte different, so a misplaced one shows
            bus_.monitor().set_eeprom_at(c.first, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i));
            // i and 255 - i are never equal, so the two blocks differ at each position and a swap
            // of the blocks shows as well.
            bus_.monitor().set_eeprom_at(c.second, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i));
        }
        press({key_of_char(' ')});
        run(c.command);
        EXPECT_EQ(frames_sent(), c.requests);
        EXPECT_EQ(bus_.monitor().block_reads().size(), 4u);
        // One short wait for the presence check, then 100 ms for each of the four requests.
        EXPECT_EQ(clock_.sleeps, (std::vector<unsigned>{5, 100, 100, 100, 100}));
        ASSERT_EQ(keys_.reads.size(), 1u);
        expect_dump(keys_.reads[0].cells, bus_.monitor(), c.first, c.second);
        expect_cleared(g_screen.cells, 1, 5, 77, 20);  // rows 21 and 22 get their edges back
        EXPECT_EQ(current_window(), TextWindow{});
    }
}

TEST_F(ReadoutTest, AMonitorThatSendsNothingReadsAllFF) {
    // The display answers its address but its data line stays released: every byte is 0xFF.
    for (int i = 0; i < 4 * 256; ++i) bus_.monitor().eeprom()[static_cast<std::size_t>(i)] = 0xFF;
    press({keys::kEsc});
    run(qz4_eeprom1);
    const Cells& s = keys_.reads.at(0).cells;
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(text_in(s, 7, 6 + r, 32), std::string(32, 'F'));
        EXPECT_EQ(text_in(s, 44, 6 + r, 32), std::string(32, 'F'));
    }
}

TEST_F(ReadoutTest, TheDumpFillsByteByByte) {
    press({keys::kEnter});
    run(qz4_eeprom2);
    int shown = 0;
    bool one_by_one = true;
    for (const ScreenProbe::Shot& shot : probe_.shots) {
        int n = 0;
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 16; ++i) {
                // Only the first digit of each byte is looked at, which makes n a count of bytes:
                // 256 on each side, 512 in all.
                n += cell_in(shot.cells, 7 + 2 * i, 6 + r).ch != ' ';
                n += cell_in(shot.cells, 44 + 2 * i, 6 + r).ch != ' ';
            }
        one_by_one = one_by_one && n - shown <= 1;
        shown = n;
    }
    EXPECT_TRUE(one_by_one) << "bytes were shown in batches";
    EXPECT_EQ(shown, 512);
}

TEST_F(ReadoutTest, EscLeavesThePresenceWaitOfAnAbsentMonitor) {
    for (int (*command)() : {qz4_edid, qz4_eeprom1, qz4_eeprom2}) {
        SimFaults faults;
        faults.absent = true;
        start_monitor(faults);
        press({keys::kEsc});
        run(command);
        EXPECT_TRUE(frames_sent().empty());
        EXPECT_TRUE(bus_.block_reads().empty());
        EXPECT_NE(char_at(1, 5), 0xC9) << "the dump box was drawn";
        EXPECT_FALSE(key_waiting());
    }
}

// The dump's box covers the work area's bottom edge (row 21) and the help box's top edge
// (row 22); both are whole again when the screen ends, whichever way it ends.
TEST_F(ReadoutTest, LeavesTheWorkAreaAndHelpBoxEdgesWhole) {
    for (int (*command)() : {qz4_eeprom1, qz4_eeprom2}) {
        for (bool absent : {false, true}) {
            SCOPED_TRACE(absent ? "Esc in the presence wait" : "key after the dump");
            start_monitor(SimFaults{.absent = absent});
            draw_work_area();
            draw_help_box();
            // Taken before the command runs, because the box overwrites both rows. Attributes are
            // kept as well, since a border with the right characters in the wrong colours would
            // pass a text comparison.
            const std::string row21 = row_text(21, 0, 79), row22 = row_text(22, 0, 79);
            std::vector<std::uint8_t> attrs21, attrs22;
            for (int x = 0; x < 80; ++x) {
                attrs21.push_back(attr_at(x, 21));
                attrs22.push_back(attr_at(x, 22));
            }
            press({absent ? keys::kEsc : keys::kEnter});
            run(command);
            EXPECT_EQ(keys_.left(), 0u);
            EXPECT_EQ(row_text(21, 0, 79), row21);
            EXPECT_EQ(row_text(22, 0, 79), row22);
            for (int x = 0; x < 80; ++x) {
                EXPECT_EQ(attr_at(x, 21), attrs21[static_cast<std::size_t>(x)]) << "row 21 column " << x;
                EXPECT_EQ(attr_at(x, 22), attrs22[static_cast<std::size_t>(x)]) << "row 22 column " << x;
            }
            expect_cleared(g_screen.cells, 2, 6, 76, 20);
        }
    }
}

// With the view the program installs, a read-out refreshes the terminal at every wait and,
// while bytes arrive, at most once per progress interval: not once for each of its 512 bytes.
TEST_F(ReadoutTest, TheProgramsViewRefreshesTheTerminalAtMostOncePerIntervalWhileBytesArrive) {
    ViewByteCounter counter;
    if (counter.view().too_small()) GTEST_SKIP() << "no 80x25 pseudo-terminal";
    press({keys::kEnter});
    const std::uint64_t before = counter.view().refreshes();
    // The limit below grows with the time spent, so the run is timed with the real clock. The span
    // includes all of count, which can only make the limit looser.
    const std::uint64_t start_us = RealClock().now_us();
    const std::size_t bytes = counter.count([] { qz4_eeprom1(); });
    const std::uint64_t took_us = RealClock().now_us() - start_us;
    const std::uint64_t refreshes = counter.view().refreshes() - before;
    EXPECT_EQ(bus_.monitor().block_reads().size(), 4u);
    EXPECT_GT(bytes, 0u);
    // Every delay and the key wait refresh once; the count itself refreshes before and after.
    const std::uint64_t at_waits = clock_.sleeps.size() + 1 + 2;
    // With the five delays of a read-out, at_waits is 5 + 1 + 2 = 8. Each full interval that
    // passes allows one more refresh, and the last 1 covers the interval under way.
    EXPECT_LE(refreshes, at_waits + took_us / kProgressIntervalUs + 1) << "over " << took_us << " us";
    // On a slow machine the first limit may exceed 512 and prove nothing, so this fixed one of 128
    // still tells throttled refreshes from one per byte.
    EXPECT_LT(refreshes, 512u / 4);
}

}  // namespace
