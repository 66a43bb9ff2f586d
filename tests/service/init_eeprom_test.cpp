#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service.h"
#include "service/service_test.h"

namespace {

class InitEepromTest : public ServiceTest {};

// The sixteen frames that fill block `block` with 0xFF, in order.
std::vector<Bytes> fill_frames(std::uint8_t block) {
    std::vector<Bytes> out;
    for (int address = 0; address < 256; address += 16) {
        Bytes f{0x6E, 0x50, 0x94, 0x03, 0xE8, block, static_cast<std::uint8_t>(address)};
        f.insert(f.end(), 16, 0xFF);
        f.push_back(xor_of(f, 7));  // the sixteen 0xFF cancel
        out.push_back(f);
    }
    return out;
}

bool block_erased(const SimMonitor& m, std::uint8_t block) {
    for (int i = 0; i < 256; ++i)
        if (m.eeprom_at(block, static_cast<std::uint8_t>(i)) != 0xFF) return false;
    return true;
}

TEST_F(InitEepromTest, WindowLayout) {
    press({keys::kEsc});
    run(init_eep);
    ASSERT_EQ(keys_.reads.size(), 1u);
    const Cells& s = keys_.reads[0].cells;
    expect_box(s, 17, 10, 63, 20, 0x1F);
    expect_text(s, 30, 10, "<< Initialize EEPROM >>", 0x9B);
    expect_box(s, 21, 12, 58, 14, 0x7F);
    expect_text(s, 22, 13, "Do you want to initialize all pages?", 0x70);
    expect_text(s, 20, 16, "'Y'Key: All Page will be Initialized !", 0x1F);
    expect_text(s, 20, 17, "'0'~'3'Key: Each page will be initialized", 0x1F);
}

TEST_F(InitEepromTest, TheKeyChoosesTheBlocks) {
    std::vector<Bytes> all;
    for (std::uint8_t b : {0xA8, 0xAA, 0xAC, 0xAE}) {
        const std::vector<Bytes> f = fill_frames(b);
        all.insert(all.end(), f.begin(), f.end());
    }
    const struct {
        KeyCode key;
        std::vector<Bytes> frames;
    } cases[] = {
        {key_of_char('Y'), all},         {key_of_char('y'), all},
        {key_of_char('0'), fill_frames(0xA8)}, {key_of_char('1'), fill_frames(0xAA)},
        {key_of_char('2'), fill_frames(0xAC)}, {key_of_char('3'), fill_frames(0xAE)},
        {key_of_char('4'), {}},          {keys::kEsc, {}},
        {key_of_char('N'), {}},          {keys::kEnter, {}},
        {keys::kShiftF6, {}},  // an extended key is taken whole: no half is left for the menu
        {0x00B0, {}}, {0x00D9, {}},  // characters beyond ASCII whose low bits are '0' and 'Y'
        {0x7800, {}},                // Alt+1: an extended key, not the digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key);
        start_monitor({});
        press({c.key});
        run(init_eep);
        EXPECT_EQ(frames_written(), c.frames);
        EXPECT_GE(bus_.monitor().presence_checks(), 1) << "no presence wait";
        // One presence check (5 ms), then 50 ms after every frame; then the read-back (two
        // reads a block) and the result line's wait.
        std::vector<unsigned> waits{5};
        waits.insert(waits.end(), c.frames.size(), 50);
        if (!c.frames.empty()) {
            waits.insert(waits.end(), c.frames.size() / 8, 100);
            waits.push_back(500);
        }
        EXPECT_EQ(clock_.sleeps, waits);
        expect_cleared(g_screen.cells, 16, 8, 63, 20);
        EXPECT_EQ(attr_at(16, 7), 0x07);
        EXPECT_FALSE(key_waiting()) << "part of the key was left for the menu";
    }
}

TEST_F(InitEepromTest, WorkedChecksumsAndTheEffectInTheEeprom) {
    press({key_of_char('y')});
    run(init_eep);
    const std::vector<Bytes> f = frames_written();
    ASSERT_EQ(f.size(), 64u);
    EXPECT_EQ(f[0].back(), 0xE9);  // block 0xA8, address 0x00
    EXPECT_EQ(f[1].back(), 0xF9);  // block 0xA8, address 0x10
    for (std::uint8_t b : {0xA8, 0xAA, 0xAC, 0xAE}) EXPECT_TRUE(block_erased(bus_.monitor(), b)) << int(b);
    EXPECT_EQ(clock_.now_ms(), 5u + 64u * 50u + 8u * 100u + 500u);
}

TEST_F(InitEepromTest, OneBlockLeavesTheOthers) {
    press({key_of_char('2')});
    run(init_eep);
    EXPECT_TRUE(block_erased(bus_.monitor(), 0xAC));
    EXPECT_EQ(bus_.monitor().eeprom_at(0xA8, 0), SimMonitor::factory_eeprom()[0]);
    EXPECT_EQ(bus_.monitor().eeprom_at(0xAE, 0x80), 0x00);  // the EDID header stays
}

}  // namespace
