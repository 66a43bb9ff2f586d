// The EEPROM screens over an I2C adapter (the simulated kernel adapter in front of the
// simulated monitor): the same frames, waits and screens as on the printer-port lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eeprom/eeprom.h"
#include "model/sfd.h"
#include "service/service.h"
#include "service/service_test.h"
#include "support/sim_i2c.h"

namespace {

class OverI2cTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        i2c_ = std::make_unique<SimI2c>(bus_);
    }
    void TearDown() override {
        i2c_.reset();
        ServiceTest::TearDown();
    }
    std::unique_ptr<SimI2c> i2c_;
};

std::uint8_t pattern(int i) { return static_cast<std::uint8_t>(i * 37 + 11); }

// Counts the written bytes on the screen and the frames on the wire at every refresh.
struct WriteWatch final : ScreenView {
    const SimMonitor* monitor = nullptr;
    struct Shot {
        int shown;
        std::size_t frames;
    };
    std::vector<Shot> shots;
    void refresh() override {
        int shown = 0;
        for (int i = 0; i < 128; ++i) shown += cell_at(12 + 6 * (i % 10), 6 + i / 10).ch != ' ';
        shots.push_back({shown, monitor->frames().size()});
    }
};

TEST_F(OverI2cTest, EdidWriteAndVerify) {
    for (int i = 0; i < 128; ++i) FDATA.DDC_Data.DATA[static_cast<std::size_t>(i)] = pattern(i);
    WriteWatch watch;
    watch.monitor = &bus_.monitor();
    set_screen_view(&watch);
    press({keys::kEnter});
    run(qz4_edid);

    std::vector<Bytes> expected;
    for (int k = 0; k < 8; ++k) {
        Bytes f{0x6E, 0x50, 0x94, 0x03, 0xE8, 0xAE, static_cast<std::uint8_t>(0x80 + 16 * k)};
        for (int n = 0; n < 16; ++n) f.push_back(pattern(16 * k + n));
        f.push_back(xor_of(f, f.size()));
        expected.push_back(f);
    }
    expected.push_back({0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70});
    EXPECT_EQ(frames_sent(), expected);
    EXPECT_EQ(bus_.ignored(), 0);
    std::vector<unsigned> waits{5};
    waits.insert(waits.end(), 8, 50);
    waits.push_back(100);
    EXPECT_EQ(clock_.sleeps, waits);
    ASSERT_EQ(keys_.reads.size(), 1u);
    expect_text(keys_.reads[0].cells, 61, 19, "EDID Write OK !!", 0x9F);

    // Written bytes appear as they are queued, before their frame goes out whole.
    bool before_frame = false;
    for (const WriteWatch::Shot& s : watch.shots)
        before_frame = before_frame || (s.shown > 0 && s.shown < 16 && s.frames == 0);
    EXPECT_TRUE(before_frame);
}

// A frame the display refuses is lost whole: the verify counts its sixteen bytes.
TEST_F(OverI2cTest, EdidVerifyCountsTheBytesOfARefusedFrame) {
    for (int i = 0; i < 128; ++i) FDATA.DDC_Data.DATA[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 128; ++i) bus_.monitor().set_eeprom_at(0xAE, static_cast<std::uint8_t>(0x80 + i), 0xEE);
    bus_.faults().nacks = {{3, 12}};  // a data byte of the third write frame
    press({keys::kEnter});
    run(qz4_edid);
    ASSERT_EQ(keys_.reads.size(), 1u);
    expect_text(keys_.reads[0].cells, 61, 19, "Error bytes =  16", 0x9D);
}

TEST_F(OverI2cTest, ReadoutShowsTheBlocks) {
    press({keys::kEnter});
    run(qz4_eeprom1);
    EXPECT_EQ(bus_.block_reads().size(), 4u);
    ASSERT_EQ(keys_.reads.size(), 1u);
    std::string first_row;
    for (int i = 0; i < 16; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", bus_.monitor().eeprom_at(0xA8, static_cast<std::uint8_t>(i)));
        first_row += b;
    }
    expect_text(keys_.reads[0].cells, 7, 6, first_row, 0x1F);
}

TEST_F(OverI2cTest, SelfRasterRefusedShowsTheError) {
    bus_.faults().nacks = {{1, 2}};
    press({key_of_char('y')});
    run(self_ras);
    const std::string error = " Data transmission ERROR! Please check your system!";
    bool shown = false;
    for (const ScreenProbe::Shot& shot : probe_.shots) shown = shown || text_in(shot.cells, 10, 15, error.size()) == error;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(bus_.lines_released());
}

}  // namespace
