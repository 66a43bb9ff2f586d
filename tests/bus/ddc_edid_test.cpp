// The EDID as a PC reads it, at 0x50 over DDC2B, on the printer-port lines and through an
// I2C adapter: the offset write and the read after it, the blocks the extension flag
// announces, the segment pointer past 256 bytes, and the monitor's two DDC faults.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "bus/ddc_edid.h"
#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "bus/line/lpt.h"
#include "bus/memory_frame.h"
#include "bus/presence.h"
#include "bus/transport.h"
#include "platform/hw/syscalls.h"
#include "support/sim_bus.h"
#include "support/sim_i2c.h"

namespace {

constexpr std::size_t kBlock = 128;

class DdcRead : public SimBusTest {
protected:
    void TearDown() override {
        adapter_.reset();
        SimBusTest::TearDown();
    }
    // Both routes a PC has to the port: the line-level master, then an adapter.
    template <typename Body>
    void on_both_transports(Body body) {
        {
            SCOPED_TRACE("printer-port lines");
            body();
        }
        SCOPED_TRACE("i2c-dev adapter");
        adapter_.emplace(sim());
        body();
        adapter_.reset();
    }
    Bytes edid() { return sim().eeprom_bytes(0xAE, 0x80, 128); }

    std::optional<SimI2c> adapter_;
};

// An EDID of `blocks` blocks: the monitor's base block announcing the rest, each extension
// a block of its own pattern with its sum right.
Bytes image_of(Bytes base, int blocks) {
    base[126] = static_cast<std::uint8_t>(blocks - 1);
    Bytes image;
    for (int b = 0; b < blocks; ++b) {
        Bytes block = b == 0 ? base : Bytes(kBlock, static_cast<std::uint8_t>(0x10 * b));
        if (b > 0) block[0] = 0x02;  // a CTA extension's tag
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < kBlock; ++i) sum = static_cast<std::uint8_t>(sum + block[i]);
        block[kBlock - 1] = static_cast<std::uint8_t>(0x100 - sum);
        image.insert(image.end(), block.begin(), block.end());
    }
    return image;
}

TEST_F(DdcRead, TheOffsetWrittenSetsWhereTheReadBeginsAndBytesPastTheEdidReadFF) {
    on_both_transports([&] {
        Bytes four(4);
        ASSERT_EQ(bus_transport().ddc_read(0, 0x7E, four), 0);
        EXPECT_EQ(four, (Bytes{edid()[126], edid()[127], 0xFF, 0xFF}));
        ASSERT_EQ(bus_transport().ddc_read(0, 0xFE, four), 0);
        EXPECT_EQ(four, (Bytes{0xFF, 0xFF, edid()[0], edid()[1]})) << "the address counter wraps at 256";

        const DdcEdid read = read_ddc_edid();
        EXPECT_TRUE(read.answered);
        EXPECT_EQ(read.bytes, edid());
        EXPECT_EQ(read.announced, 0);
        EXPECT_EQ(sim().block_reads().size(), 0u) << "nothing went through the display's memory frames";
    });
}

// A write of more than the offset is taken and changes nothing: the port is read-only. The
// next plain read goes on from the offset, as an EEPROM's address counter does.
TEST_F(DdcRead, AWriteToThePortIsAcknowledgedAndIgnored) {
    const Bytes before = edid();
    EXPECT_EQ(IIC_START(0xA0), 0);
    EXPECT_EQ(IIC_SEND(0x10), 0);
    EXPECT_EQ(IIC_SEND(0x55), 0);
    EXPECT_EQ(IIC_SEND(0x66), 0);
    IIC_STOP();
    ASSERT_EQ(IIC_START(0xA1), 0);
    SDA_HI();
    const int byte = IIC_RECEIVE();
    IIC_MASTERACK(1);
    IIC_STOP();
    EXPECT_EQ(byte, before[0x10]);
    EXPECT_EQ(edid(), before);
    EXPECT_TRUE(sim().frames().empty());
}

TEST_F(DdcRead, ExtensionBlocksComeAsTheBaseBlockAnnouncesThemPastTheSegmentPointer) {
    for (const int blocks : {2, 4}) {
        SCOPED_TRACE(blocks);
        const Bytes image = image_of(edid(), blocks);
        sim().monitor().set_ddc_image(image);
        on_both_transports([&] {
            const DdcEdid read = read_ddc_edid();
            EXPECT_EQ(read.announced, blocks - 1);
            EXPECT_EQ(read.extensions_missing, 0);
            EXPECT_EQ(read.bytes, image);
            const DdcEdid base = read_ddc_edid(false);
            EXPECT_EQ(base.bytes.size(), kBlock);
        });
    }
    // A port of one segment has no segment pointer: blocks 2 and 3 it announces do not come.
    Bytes two = image_of(edid(), 4);
    two.resize(2 * kBlock);
    sim().monitor().set_ddc_image(two);
    on_both_transports([&] {
        const DdcEdid read = read_ddc_edid();
        EXPECT_EQ(read.bytes.size(), 2 * kBlock);
        EXPECT_EQ(read.extensions_missing, 2);
    });
}

// ddc-stale: the port keeps the EDID of power-on after a write through the display, until
// the monitor is switched on again. ddc-absent: nothing answers at 0x50.
TEST_F(DdcRead, AStalePortServesTheEdidOfPowerOnAndAnAbsentOneNothing) {
    const Bytes old = edid();
    sim().faults().ddc_stale = true;
    MemoryFrame frame;
    open_memory_write(frame, 0xAE, 0x80 + 0x0C, 1);
    frame.send(0x42);
    ASSERT_EQ(frame.end(), 0);
    ASSERT_NE(edid(), old);
    on_both_transports([&] { EXPECT_EQ(read_ddc_edid().bytes, old); });
    sim().monitor().power_on();
    on_both_transports([&] { EXPECT_EQ(read_ddc_edid().bytes, edid()); });

    sim().faults().ddc_stale = false;
    sim().faults().ddc_absent = true;
    on_both_transports([&] {
        const DdcEdid read = read_ddc_edid();
        EXPECT_FALSE(read.answered);
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_FALSE(bus_fault().any()) << "a port that does not answer is no fault of the bus";
        EXPECT_EQ(presence_chk(), 0) << "the display still answers";
    });
}

// SDA held low reads as an acknowledge and zeros at every bit: no EDID, and the bus's fault.
TEST_F(DdcRead, AHeldDataLineIsNoEdid) {
    sim().faults().sda_stuck_low = true;
    on_both_transports([&] {
        EXPECT_FALSE(read_ddc_edid().answered);
        EXPECT_EQ(bus_fault().kind, BusFault::kLineHeld);
    });
}

}  // namespace
