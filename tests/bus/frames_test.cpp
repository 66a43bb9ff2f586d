// Frames and transfers against the simulated monitor: what reaches it byte for byte, the
// acknowledge handling of set_vcp, the block read, and the presence wait.
#include <gtest/gtest.h>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "bus/presence.h"
#include "shell/screen/bus_wait.h"
#include "bus/line/lpt.h"
#include "platform/pc/keyboard.h"
#include "support/sim_bus.h"

namespace {

class FramesTest : public SimBusTest {};


TEST_F(FramesTest, WorkedFramesReachTheMonitorByteForByte) {
    EXPECT_EQ(set_vcp(0xE0, 0), 1);
    EXPECT_EQ(set_vcp(0x00, 0), 1);
    send_memory_frame({0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x00});
    send_memory_frame({0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF});
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80});
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xA8, 0x00});
    const std::vector<Bytes> expected = {
        {0x6E, 0x50, 0x84, 0x03, 0xE0, 0x00, 0x00, 0x59},
        {0x6E, 0x50, 0x84, 0x03, 0x00, 0x00, 0x00, 0xB9},
        {0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x00, 0x84},
        {0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF, 0x7B},
        {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70},
        {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xA8, 0x00, 0xF6},
    };
    EXPECT_EQ(sim().accepted_frames(), expected);
    EXPECT_EQ(sim().ignored(), 0);
    EXPECT_EQ(sim().vcp(0xE0), 0);
    EXPECT_EQ(sim().eeprom(0xAE, 0x7A), 0xFF);
    EXPECT_EQ(wdata, 0);
    EXPECT_TRUE(sim().lines_released());
}

// A refused byte lowers the count and drops out of the checksum; all bytes are still sent.
TEST_F(FramesTest, SetVcpWithOneMissingAcknowledge) {
    const Bytes frame = {0x6E, 0x50, 0x84, 0x03, 0x12, 0x00, 0x34};
    for (int refused = 0; refused < 8; ++refused) {
        SCOPED_TRACE(refused);
        SimFaults f;
        f.nacks = {{1, refused}};
        sim().reset(f);
        EXPECT_EQ(set_vcp(0x12, 0x34), 0);
        ASSERT_EQ(sim().frames().size(), 1u);
        const Bytes& sent = sim().frames()[0].bytes;
        ASSERT_EQ(sent.size(), 8u);
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 7), frame);
        std::uint8_t sum = 0;
        // A refused address leaves the monitor deaf: nothing after it is acknowledged.
        if (refused != 0)
            for (int i = 0; i < 7; ++i)
                if (i != refused) sum ^= frame[static_cast<std::size_t>(i)];
        EXPECT_EQ(sent[7], sum);
        EXPECT_FALSE(sim().frames()[0].accepted);
        EXPECT_EQ(sim().vcp(0x12), sim::kVcpUnset);
        EXPECT_EQ(wdata, 0);
    }
}

TEST_F(FramesTest, SetVcpThatNothingAcknowledgesSendsAZeroChecksum) {
    sim().faults().absent = true;
    EXPECT_EQ(set_vcp(0xE9, 0x00), 0);
    // The monitor is absent, so the bus itself is the witness: the trace tells what was sent.
    sim().faults().absent = false;
    sim().faults().nacks = {{1, 0}};
    EXPECT_EQ(set_vcp(0xE9, 0x00), 0);
    EXPECT_EQ(sim().frame_bytes(0), (Bytes{0x6E, 0x50, 0x84, 0x03, 0xE9, 0x00, 0x00, 0x00}));
}

TEST_F(FramesTest, SetVcpWaitsFiveMillisecondsAfterTheStop) {
    set_vcp(0xE0, 0);
    EXPECT_EQ(clock_.sleeps, (std::vector<unsigned>{5}));
}

TEST_F(FramesTest, BlockReadReturnsTheRequestedBytesAndEndsWithNoAcknowledge) {
    for (int i = 0; i < 128; ++i) sim().set_eeprom(0xAC, static_cast<std::uint8_t>(0x80 + i), static_cast<std::uint8_t>(i * 3));
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xAC, 0x80});
    Bytes got;
    block_read([&](int i, int b) {
        EXPECT_EQ(i, static_cast<int>(got.size()));
        got.push_back(static_cast<std::uint8_t>(b));
    });
    EXPECT_EQ(got, sim().eeprom_bytes(0xAC, 0x80, 128));
    ASSERT_EQ(sim().block_reads().size(), 1u);
    EXPECT_EQ(sim().block_reads()[0], got);  // the master's NACK after byte 128 ended the read
    EXPECT_EQ(wdata, 0);
    EXPECT_TRUE(sim().lines_released());
}

TEST_F(FramesTest, AbsentMonitorGivesAllOnesAndNoAcknowledge) {
    sim().faults().absent = true;
    EXPECT_EQ(IIC_START(0x6E), 1);
    IIC_STOP();
    EXPECT_EQ(presence_chk(), 1);
    Bytes got;
    block_read([&](int, int b) { got.push_back(static_cast<std::uint8_t>(b)); });
    EXPECT_EQ(got, Bytes(128, 0xFF));
}

TEST_F(FramesTest, PresenceWaitChecksAgainEvery50ms) {
    struct Case {
        int busy;
        std::vector<unsigned> sleeps;
    };
    for (const Case& c : {Case{0, {5}}, Case{1, {5, 50, 5}}, Case{3, {5, 50, 5, 50, 5, 50, 5}}}) {
        SCOPED_TRACE(c.busy);
        SimFaults f;
        f.busy_checks = c.busy;
        sim().reset(f);
        clock_.sleeps.clear();
        EXPECT_TRUE(presence_wait());
        EXPECT_EQ(sim().presence_checks(), c.busy + 1);
        EXPECT_EQ(sim().address_refusals(), c.busy);
        EXPECT_EQ(clock_.sleeps, c.sleeps);
    }
}

TEST_F(FramesTest, PresenceWaitDoesNotTakeEscWhenTheMonitorAnswers) {
    keys({keys::kEsc});
    EXPECT_TRUE(presence_wait());
    EXPECT_EQ(read_keycode(), keys::kEsc);
}

TEST_F(FramesTest, PresenceWaitSeesEscPressedWhileItWaits) {
    sim().faults().absent = true;
    clock_.limit_ms = 1000;
    // No key at first; the Esc is pushed after some checks, as a technician would.
    struct LateEsc final : KeySource {
        VirtualClock& clock;
        explicit LateEsc(VirtualClock& c) : clock(c) {}
        bool wait_key(int) override { return clock.now_ms() >= 200 && !taken; }
        KeyCode take_key() override {
            taken = true;
            return keys::kEsc;
        }
        bool taken = false;
    } late(clock_);
    set_key_source(&late);
    EXPECT_FALSE(presence_wait());
    EXPECT_GE(clock_.now_ms(), 200u);
    EXPECT_LT(clock_.now_ms(), 260u);
    set_key_source(&keys_);
}

// The keys typed during the wait were meant for the screen that never came: the Esc takes
// them along. What was typed after the Esc stays for the menu.
TEST_F(FramesTest, EscEndingThePresenceWaitDropsTheKeysTypedBeforeIt) {
    sim().faults().absent = true;
    keys({keys::kRight, key_of_char('y'), keys::kEsc, keys::kLeft});
    EXPECT_FALSE(presence_wait());
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_keycode(), keys::kLeft);
    EXPECT_FALSE(key_waiting());
}

TEST_F(FramesTest, StretchedClockIsWaitedForWithinTheBound) {
    sim().faults().stretch_reads = 900;
    EXPECT_EQ(set_vcp(0x10, 0x42), 1);
    EXPECT_EQ(sim().vcp(0x10), 0x42);
    Bytes got;
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80});
    block_read([&](int, int b) { got.push_back(static_cast<std::uint8_t>(b)); });
    EXPECT_EQ(got, sim().eeprom_bytes(0xAE, 0x80, 128));
}

TEST_F(FramesTest, ClockHeldPastTheBoundIsGivenUpOnAndTheFrameFails) {
    sim().faults().stretch_reads = 5000;
    const auto reads_before = sim().port().reads();
    EXPECT_EQ(set_vcp(0x10, 0x42), 0);
    EXPECT_NE(sim().vcp(0x10), 0x42);
    // Every line wait is bounded: a frame is at most (8 bytes x 9 clocks + start + stop) x 2 waits.
    EXPECT_LE(sim().port().reads() - reads_before, (8u * 9 + 4) * 2 * 1000 + 200);
    EXPECT_EQ(wdata, 0);
}

TEST_F(FramesTest, StuckDataLineIsNoAnswerForEverything) {
    sim().faults().sda_stuck_low = true;
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(set_vcp(0xE0, 0), 0);
    EXPECT_TRUE(sim().frames().empty());
    Bytes got;
    block_read([&](int, int b) { got.push_back(static_cast<std::uint8_t>(b)); });
    EXPECT_EQ(got, Bytes(128, 0xFF));  // as from a bus nobody drives
}

}  // namespace
