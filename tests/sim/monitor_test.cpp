// The simulated monitor as a device: which frames it acts on, its faults, its memory
// between runs, and the fault grammar of the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "sim/monitor_state.h"
#include "support/scratch_dir.h"
#include "support/sim_bus.h"

namespace {

class MonitorTest : public SimBusTest {};

// Sends raw bytes as one write transfer: the first is the address.
void send_raw(const Bytes& bytes) {
    // The return values are dropped, so a refused byte does not end the transfer. The list needs
    // at least the address byte.
    IIC_START(bytes[0]);
    for (std::size_t i = 1; i < bytes.size(); ++i) IIC_SEND(bytes[i]);
    IIC_STOP();
}

// XORs every byte, address included, and appends the result: 6E 50 84 03 10 00 20 gives 0x89. The
// parameter is a copy, so the caller's frame stays as it was.
Bytes with_checksum(Bytes b) {
    std::uint8_t sum = 0;
    for (std::uint8_t x : b) sum ^= x;
    b.push_back(sum);
    return b;
}

TEST_F(MonitorTest, WrongFramesAreLoggedIgnoredAndCounted) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Apart from the first and the last, each case carries a correct checksum, so the named fault
    // alone must get it refused. The low seven bits of the third byte count what follows up to the
    // checksum: 0x84 fits 03 10 00 20, while 0x85 claims a fifth byte.
    const Case cases[] = {
        {"bad checksum", {0x6E, 0x50, 0x84, 0x03, 0x10, 0x00, 0x20, 0x00}},
        {"bad source", with_checksum({0x6E, 0x51, 0x84, 0x03, 0x10, 0x00, 0x20})},
        {"length without bit 7", with_checksum({0x6E, 0x50, 0x04, 0x03, 0x10, 0x00, 0x20})},
        {"length says more", with_checksum({0x6E, 0x50, 0x85, 0x03, 0x10, 0x00, 0x20})},
        {"bad opcode", with_checksum({0x6E, 0x50, 0x84, 0x01, 0x10, 0x00, 0x20})},
        {"unknown block", with_checksum({0x6E, 0x50, 0x85, 0x03, 0xE8, 0xA9, 0x00, 0x55})},
        {"cut short", {0x6E, 0x50}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send_raw(c.bytes);
        ++n;
        ASSERT_EQ(sim().frames().size(), static_cast<std::size_t>(n));
        EXPECT_EQ(sim().frames().back().bytes, c.bytes);
        EXPECT_FALSE(sim().frames().back().accepted);
        EXPECT_EQ(sim().ignored(), n);
    }
    // Several of the refused frames would have set 0x10 to 0x20, so an unset value shows that none
    // got through.
    EXPECT_EQ(sim().vcp(0x10), sim::kVcpUnset);
    EXPECT_EQ(sim().eeprom(0xA8, 0x00), SimMonitor::factory_eeprom()[0]);
}

TEST_F(MonitorTest, OtherAddressesAreNotAnswered) {
    // Here 1 means no acknowledge, the reverse of set_vcp, where 1 is success.
    EXPECT_EQ(IIC_START(0x90), 1);
    EXPECT_EQ(IIC_SEND(0x00), 1);
    IIC_STOP();
    EXPECT_TRUE(sim().frames().empty());
    EXPECT_EQ(sim().write_transfers(), 0);
}

TEST_F(MonitorTest, MemoryWriteStoresSixteenBytesAndReadsBack) {
    Bytes data;
    for (int i = 0; i < 16; ++i) data.push_back(static_cast<std::uint8_t>(0xA0 + i));
    // 0x94 is 0x80 plus 20: opcode, command, block, offset and 16 data bytes.
    Bytes frame = {0x6E, 0x50, 0x94, 0x03, 0xE8, 0xAA, 0xF8};
    frame.insert(frame.end(), data.begin(), data.end());
    send_raw(with_checksum(frame));
    ASSERT_TRUE(sim().frames().back().accepted);
    // Offsets past 0xFF wrap within the block.
    EXPECT_EQ(sim().eeprom_bytes(0xAA, 0xF8, 16), data);
    // Eight bytes fill 0xF8 to 0xFF and the other eight land at 0x00 to 0x07, so the last one,
    // 0xA0 + 15, ends up here.
    EXPECT_EQ(sim().eeprom(0xAA, 0x07), 0xAF);
    // Blocks lie in the order A8, AA, AC, AE, 256 bytes apart. The first byte of AC would change
    // if the write ran on instead of wrapping.
    EXPECT_EQ(sim().eeprom(0xAC, 0x00), SimMonitor::factory_eeprom()[2 * 256]);
}

TEST_F(MonitorTest, EepromClearFillsEveryBlock) {
    // Writing 0 to code 0xE4 is the clear command. It leaves 0xFF in all 4 x 256 bytes.
    EXPECT_EQ(set_vcp(0xE4, 0), 1);
    for (std::uint8_t block : {0xA8, 0xAA, 0xAC, 0xAE})
        EXPECT_EQ(sim().eeprom_bytes(block, 0, 256), Bytes(256, 0xFF)) << int(block);
}

TEST_F(MonitorTest, ReadOnlyEepromAcceptsWritesAndKeepsItsData) {
    sim().faults().eeprom_read_only = true;
    const Bytes before = sim().eeprom_bytes(0xAE, 0x00, 256);
    send_raw(with_checksum({0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF}));
    // The clear reports success too, so a sender learns of the lost write only by reading back.
    EXPECT_EQ(set_vcp(0xE4, 0), 1);
    EXPECT_TRUE(sim().frames()[0].accepted);
    EXPECT_EQ(sim().eeprom_bytes(0xAE, 0x00, 256), before);
}

// The state file is saved after each frame that changed what it keeps, and only then.
TEST_F(MonitorTest, EveryChangeOfItsMemoryIsAnnouncedOnce) {
    int changes = 0;
    sim().monitor().set_on_change([&] { ++changes; });
    EXPECT_EQ(set_vcp(0x10, 0x20), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(set_vcp(0x10, 0x20), 1);  // the same value again changes nothing
    EXPECT_EQ(changes, 1);
    // Two data bytes in one frame count as one change, since the callback fires per frame and not
    // per byte.
    send_raw(with_checksum({0x6E, 0x50, 0x86, 0x03, 0xE8, 0xAE, 0x7A, 0x01, 0x02}));
    EXPECT_EQ(changes, 2);
    send_raw(with_checksum({0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x00}));  // a read request
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(set_vcp(0xE4, 0), 1);
    EXPECT_EQ(changes, 3);
    // The clear has just left 0xFF at 0x7A, so the 0x05 sent next would be a real change if the
    // memory took it.
    sim().faults().eeprom_read_only = true;
    send_raw(with_checksum({0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x05}));
    EXPECT_EQ(changes, 3);
}

TEST_F(MonitorTest, CorruptedBytesOfABlockRead) {
    // Each entry is an index into the bytes read and a mask XORed onto that byte: 0 flips the
    // first byte entirely, 127 the lowest bit of the last.
    sim().faults().corrupt = {{0, 0xFF}, {127, 0x01}};
    send_raw(with_checksum({0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80}));
    Bytes got;
    block_read([&](int, int b) { got.push_back(static_cast<std::uint8_t>(b)); });
    // Taken from memory after the read. Had the fault altered the memory itself, the XOR below
    // would undo it and the comparison would fail.
    Bytes want = sim().eeprom_bytes(0xAE, 0x80, 128);
    want[0] ^= 0xFF;
    want[127] ^= 0x01;
    EXPECT_EQ(got, want);
}

TEST_F(MonitorTest, FactoryEdidIsValid) {
    const Bytes edid = sim().eeprom_bytes(0xAE, 0x80, 128);
    EXPECT_EQ(Bytes(edid.begin(), edid.begin() + 8), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    std::uint8_t sum = 0;
    // The sum wraps at 256, and a valid block's 128 bytes add up to 0 modulo 256.
    for (std::uint8_t b : edid) sum = static_cast<std::uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
}

TEST_F(MonitorTest, NackFaultFiresOnceSoARepeatedFrameGetsThrough) {
    // Frames count from 1 and bytes from 0, so byte 7 is the checksum of this 8-byte frame. The
    // faults hit the first and second frames and leave the third alone.
    sim().faults().nacks = {{1, 7}, {2, 7}};
    int sent = 0;
    // Each call sends one frame. The limit of 10 keeps a fault that never clears from looping for
    // ever.
    do ++sent;
    while (set_vcp(0xE2, 0) != 1 && sent < 10);
    EXPECT_EQ(sent, 3);
    ASSERT_EQ(sim().frames().size(), 3u);
    EXPECT_FALSE(sim().frames()[1].accepted);
    EXPECT_TRUE(sim().frames()[2].accepted);
    EXPECT_EQ(sim().frame_bytes(2), (Bytes{0x6E, 0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B}));
}

TEST_F(MonitorTest, StateSurvivesARestart) {
    const ScratchDir scratch("iicadj-state", ScratchDir::Enter::No);
    const std::string path = (scratch / "monitor.state").string();
    set_vcp(0x21, 0x7F);
    sim().set_eeprom(0xAE, 0x80, Bytes{1, 2, 3});
    ASSERT_TRUE(save_monitor_state(path, sim().monitor()));

    SimMonitor next;
    std::string error;
    ASSERT_TRUE(load_monitor_state(path, next, error)) << error;
    EXPECT_EQ(next.vcp(0x21), 0x7F);
    EXPECT_EQ(next.vcp(0x22), sim::kVcpUnset);
    EXPECT_EQ(next.eeprom(), sim().monitor().eeprom());
}

TEST_F(MonitorTest, MissingStateFileIsAFreshMonitorAndABadOneIsRefused) {
    const ScratchDir scratch("iicadj-state", ScratchDir::Enter::No);
    const std::string path = (scratch / "monitor.state").string();
    SimMonitor m;
    std::string error;
    // A missing file counts as success and leaves the monitor with its factory memory.
    EXPECT_TRUE(load_monitor_state(path, m, error));
    EXPECT_EQ(m.eeprom(), SimMonitor::factory_eeprom());
    std::ofstream(path) << "vcp 10 0001\neeprom A9 00 FF\n";
    EXPECT_FALSE(load_monitor_state(path, m, error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    EXPECT_EQ(m.vcp(0x10), sim::kVcpUnset);  // nothing taken from a refused file
}

TEST(SimFaultGrammar, ParsesEachFaultAndRefusesNonsense) {
    SimFaults f;
    std::string error;
    // All the accepted words go into one SimFaults, so the lists grow in this order: two nacks,
    // then four corrupt entries.
    for (const char* ok : {"absent", "busy=3", "nack=2:7", "nack=0x10:0", "stretch=1500", "sda-low", "eeprom-ro",
                           "corrupt=5", "corrupt=127:0x01", "corrupt=3:80", "corrupt=0x03:fE"})
        EXPECT_TRUE(parse_sim_fault(ok, f, error)) << ok << ": " << error;
    EXPECT_TRUE(f.absent && f.sda_stuck_low && f.eeprom_read_only);
    EXPECT_EQ(f.busy_checks, 3);
    EXPECT_EQ(f.stretch_reads, 1500);
    ASSERT_EQ(f.nacks.size(), 2u);
    EXPECT_EQ(f.nacks[1].frame, 16);
    ASSERT_EQ(f.corrupt.size(), 4u);
    // Without a mask, corrupt=5 flips all eight bits.
    EXPECT_EQ(f.corrupt[0].mask, 0xFF);
    EXPECT_EQ(f.corrupt[1].index, 127);
    EXPECT_EQ(f.corrupt[1].mask, 0x01);
    EXPECT_EQ(f.corrupt[2].mask, 0x80) << "the mask is hexadecimal, as the help says";
    EXPECT_EQ(f.corrupt[3].index, 3);
    EXPECT_EQ(f.corrupt[3].mask, 0xFE);
    // Among the limits: nack frames start at 1, corrupt indexes end at 127, a mask must be nonzero
    // and fit one byte (100 is hexadecimal, thus 256), and absent takes no value.
    for (const char* bad : {"", "busy", "busy=", "busy=-1", "busy=x", "nack=0:1", "nack=1", "nack=1:", "corrupt=128",
                            "corrupt=1:0", "corrupt=1:", "corrupt=1:100", "corrupt=1:0x", "corrupt=1:x1", "absent=1", "stretch=1e3", "flaky"}) {
        SimFaults g;
        EXPECT_FALSE(parse_sim_fault(bad, g, error)) << bad;
    }
}

}  // namespace
