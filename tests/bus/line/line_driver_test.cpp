// The line driver over a recording port: the bounded line waits, the writes it makes, the
// port check, and the silent bus when there is no port.
#include <gtest/gtest.h>

#include <string>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "bus/presence.h"
#include "bus/line/lpt.h"
#include "platform/hw/port_registers.h"
#include "support/recording_port.h"
#include "support/harness.h"

namespace {

class LineDriverTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        wdata = 0;
        set_port_backend(&port_);
    }
    void TearDown() override {
        set_port_backend(nullptr);
        SystemTest::TearDown();
    }
    // Lines that follow the data register, as with nothing but the pull-ups attached.
    void lines_follow() {
        port_.answer = [](std::uint8_t d) {
            std::uint8_t s = 0;
            if (d & lpt::kSclPull) s |= lpt::kStatusSclLow;
            if (d & lpt::kSdaPull) s |= lpt::kStatusSdaLow;
            return s;
        };
    }
    RecordingPort port_;
};

struct StuckCase {
    const char* name;
    void (*op)();
    std::uint8_t status;  // what the status register keeps reading
    std::int16_t wdata_after;
    std::uint8_t written;
};

TEST_F(LineDriverTest, SclWaitGivesUpAfter1000ReadsAnd999Writes) {
    const StuckCase cases[] = {
        {"SCL_HI on a clock held low", SCL_HI, lpt::kStatusSclLow, 0x00, 0x00},
        {"SCL_LO on a clock that never falls", SCL_LO, 0x00, 0x01, 0x01},
    };
    for (const StuckCase& c : cases) {
        SCOPED_TRACE(c.name);
        port_ = RecordingPort{};
        port_.status = c.status;
        wdata = static_cast<std::int16_t>(c.wdata_after ^ lpt::kSclPull);
        c.op();
        EXPECT_EQ(port_.reads, lpt::kLineWaitReads);
        ASSERT_EQ(port_.writes.size(), 999u);
        EXPECT_EQ(port_.writes.front(), c.written);
        EXPECT_EQ(wdata, c.wdata_after);
    }
}

TEST_F(LineDriverTest, SclAlreadyAtLevelIsNotWrittenButShadowChanges) {
    wdata = lpt::kSclPull | lpt::kSdaPull;
    port_.status = 0x00;  // SCL reads high
    SCL_HI();
    EXPECT_TRUE(port_.writes.empty());
    EXPECT_EQ(port_.reads, 1);
    EXPECT_EQ(wdata, lpt::kSdaPull);
}

TEST_F(LineDriverTest, SdaChangesWriteOnceWithoutReading) {
    SDA_LO();
    SDA_HI();
    EXPECT_EQ(port_.writes, (std::vector<std::uint8_t>{0x02, 0x00}));
    EXPECT_EQ(port_.reads, 0);
}

TEST_F(LineDriverTest, TheShadowKeepsTheOtherLinesPull) {
    lines_follow();
    SDA_LO();
    SCL_LO();
    SDA_HI();
    SCL_HI();
    EXPECT_EQ(port_.writes, (std::vector<std::uint8_t>{0x02, 0x03, 0x01, 0x00}));
}

TEST_F(LineDriverTest, ReadingALineIsOneStatusRead) {
    port_.status = lpt::kStatusSdaLow;
    EXPECT_EQ(getSCL(), 1);
    EXPECT_EQ(getSDA(), 0);
    EXPECT_EQ(port_.reads, 2);
}

TEST_F(LineDriverTest, PortCheckReportsAMissingPortOnlyWhenBit4IsSet) {
    struct Case {
        std::uint8_t status;
        bool message;
    };
    for (Case c : {Case{0xFF, true}, Case{0x10, true}, Case{0xEF, false}, Case{0x00, false}}) {
        SCOPED_TRACE(c.status);
        screen_reset();
        set_cursor(3, 2);
        port_.status = c.status;
        EXPECT_EQ(port_chk(), 1);
        EXPECT_EQ(row_text(2, 3, 28) == kNoPortMessage, c.message) << row_text(2);
        EXPECT_EQ(wport, 0x378);
        EXPECT_EQ(rport, 0x379);
        EXPECT_TRUE(port_.writes.empty());
    }
}

TEST_F(LineDriverTest, BusOperationsAreCountsOfDelayUnits) {
    lines_follow();
    IIC_SEND(0x5A);
    EXPECT_EQ(port_.delays, 98);
    port_.delays = 0;
    IIC_START(0x6E);
    EXPECT_EQ(port_.delays, 27 + 98);
    port_.delays = 0;
    IIC_STOP();
    EXPECT_EQ(port_.delays, 15);
    EXPECT_EQ(wdata, 0);
    EXPECT_EQ(port_.data, 0);
}

std::string repeated(const std::string& events, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + events;
    return out;
}

// The exact order of line operations and timing units in each transfer step, on a bus with
// nothing but the pull-ups: "W03" is a data-register write, "R" a status read, "D5" five
// timing units. A line change that must be confirmed reads, writes and reads again.
TEST_F(LineDriverTest, EachStepIsItsExactSequenceOfLineOperationsAndDelays) {
    const std::string one_bit = "W01 D5 R W00 R D5 R W01 R";   // SDA released, clocked
    const std::string zero_bit = "W03 D5 R W02 R D5 R W03 R";  // SDA pulled, clocked
    const std::string ack_clock = "D10 W01 D2 R W00 R R D5 R W01 R D1";
    const std::string send_80 = one_bit + " " + repeated(zero_bit, 7) + " " + ack_clock;
    struct Case {
        const char* name;
        std::int16_t wdata_before;
        void (*op)();
        std::string events;
    };
    const Case cases[] = {
        {"start and address 0x80 from an idle bus", 0x00, [] { IIC_START(0x80); },
         "W00 R D15 R R W02 D10 R W03 R D2 " + send_80},
        {"send 0x80 with SCL low", 0x01, [] { IIC_SEND(0x80); }, send_80},
        {"receive with SDA released", 0x01, [] { IIC_RECEIVE(); }, repeated("R W00 R D5 R R W01 R D5", 8)},
        {"master acknowledge", 0x01, [] { IIC_MASTERACK(0); }, "W03 D1 R W02 R D1 R W03 R D1 W01 D1"},
        {"master's last byte, no acknowledge", 0x01, [] { IIC_MASTERACK(1); }, "W01 D1 R W00 R D1 R W01 R D1 W01 D1"},
        {"stop after a byte", 0x01, [] { IIC_STOP(); }, "R W03 D10 R W02 R D5 W00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port_ = RecordingPort{};
        lines_follow();
        wdata = c.wdata_before;
        port_.data = static_cast<std::uint8_t>(c.wdata_before);
        c.op();
        EXPECT_EQ(port_.event_text(), c.events);
    }
    EXPECT_EQ(wdata, 0);  // the stop leaves both lines released
}

TEST_F(LineDriverTest, SendLooksAtTheLowEightBitsOnly) {
    lines_follow();
    IIC_SEND(0xFF);
    const auto with_ff = port_.writes;
    port_.writes.clear();
    wdata = 0;
    IIC_SEND(0xFFFF);
    EXPECT_EQ(port_.writes, with_ff);
}

TEST_F(LineDriverTest, ReceiveTakesTheLevelOfSdaAtEachClock) {
    lines_follow();
    EXPECT_EQ(IIC_RECEIVE(), 0xFF);
    port_.answer = [](std::uint8_t d) {
        return static_cast<std::uint8_t>(lpt::kStatusSdaLow | ((d & lpt::kSclPull) ? lpt::kStatusSclLow : 0));
    };
    EXPECT_EQ(IIC_RECEIVE(), 0x00);
}

TEST_F(LineDriverTest, NoDeviceMeansNoAcknowledge) {
    lines_follow();
    EXPECT_EQ(IIC_START(0x6E), 1);
    EXPECT_EQ(IIC_SEND(0x50), 1);
    IIC_STOP();
    EXPECT_EQ(presence_chk(), 1);
}

// A line held low before the start is no answer: a shorted SDA would otherwise read as an
// acknowledge at every clock. Nothing is clocked out until the stop releases the bus.
TEST_F(LineDriverTest, LineHeldLowBeforeTheStartIsNoAnswer) {
    const struct {
        const char* name;
        std::uint8_t held;
    } cases[] = {{"SDA stuck low", lpt::kStatusSdaLow}, {"SCL held low", lpt::kStatusSclLow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port_ = RecordingPort{};
        wdata = 0;
        const std::uint8_t held = c.held;
        port_.answer = [held](std::uint8_t d) {
            std::uint8_t s = held;
            if (d & lpt::kSclPull) s |= lpt::kStatusSclLow;
            if (d & lpt::kSdaPull) s |= lpt::kStatusSdaLow;
            return s;
        };
        EXPECT_EQ(IIC_START(0x6E), 1);
        const std::size_t writes_after_start = port_.writes.size();
        EXPECT_EQ(IIC_SEND(0x50), 1);
        EXPECT_EQ(IIC_RECEIVE(), 0xFF);
        IIC_MASTERACK(0);
        EXPECT_EQ(port_.writes.size(), writes_after_start) << "bytes were clocked onto a held bus";
        IIC_STOP();
        EXPECT_EQ(wdata, 0);
        EXPECT_EQ(presence_chk(), 1);
        EXPECT_EQ(set_vcp(0x10, 0x20), 0);
    }
    lines_follow();  // released again: the next start is a real one
    IIC_START(0x6E);
    EXPECT_GT(port_.writes.size(), 1u);
    IIC_STOP();
}

// No first printer port: nothing is ever read or written, and the bus looks dead.
TEST_F(LineDriverTest, WithoutAPortTheBusIsSilentAndDoesNoIo) {
    set_port_backend(nullptr);
    set_cursor(0, 0);
    EXPECT_EQ(port_chk(), 1);
    EXPECT_EQ(row_text(0, 0, 25), kNoPortMessage);
    EXPECT_EQ(wport, 0);
    EXPECT_EQ(IIC_START(0x6E), 1);
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(set_vcp(0xE0, 0), 0);
    int ff = 0;
    block_read([&](int, int b) { ff += b == 0xFF; });
    EXPECT_EQ(ff, kBlockReadSize);
    EXPECT_EQ(wdata, 0);
    EXPECT_TRUE(port_.writes.empty());
    EXPECT_EQ(port_.reads, 0);
    EXPECT_EQ(port_.delays, 0);
}

}  // namespace
