/*
 * Runs the EDID write screen, qz4_edid, against the simulated monitor and checks the bus traffic,
 * the EEPROM contents and the screen. A test puts 128 bytes into the model record, queues its key
 * and then calls run, because the screen ends by waiting for a key and the call would not come
 * back without one. The result is taken from the snapshot stored with that key read, since the
 * live screen has been cleared by the time run returns. Faults set on the monitor make the
 * read-back differ from what was sent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eeprom/eeprom.h"
#include "model/sfd.h"
#include "service/service_test.h"

namespace {

constexpr std::uint8_t kBlockAE = 0xAE;
// The 128 bytes fill offsets 0x80 to 0xFF of the block, so the offset of byte 127 still fits in
// one byte.
constexpr int kEdidOffset = 0x80;

class EdidTest : public ServiceTest {
protected:
    void set_edid(std::uint8_t (*byte)(int)) {
        for (int i = 0; i < 128; ++i) FDATA.DDC_Data.DATA[static_cast<std::size_t>(i)] = byte(i);
    }
    // Writes straight into the simulated EEPROM, past the bus, so it adds nothing to the frames
    // sent.
    void fill_eeprom_edid(std::uint8_t v) {
        for (int i = 0; i < 128; ++i) bus_.monitor().set_eeprom_at(kBlockAE, static_cast<std::uint8_t>(kEdidOffset + i), v);
    }
    // Seventeen cells hold the longer verdict exactly: "Error bytes = " is 14 characters and the
    // count is padded to 3.
    std::string verdict(const Cells& s) { return text_in(s, 61, 19, 17); }
};

// 37 is odd, so the 128 values all differ and a byte stored at the wrong offset shows. None of
// them is 0xFF, the value used to prefill the EEPROM.
std::uint8_t edid_pattern(int i) { return static_cast<std::uint8_t>(i * 37 + 11); }
std::uint8_t never_ff(int i) { return static_cast<std::uint8_t>(i % 0xF0); }
std::uint8_t ten_ff(int i) { return i % 13 == 0 ? 0xFF : static_cast<std::uint8_t>(i); }  // 0, 13, ... 117

TEST_F(EdidTest, WritesEightFramesThenReadsBackAndSaysOk) {
    set_edid(edid_pattern);
    const SFD before = FDATA;
    press({keys::kEnter});
    run(qz4_edid);

    std::vector<Bytes> expected;
    for (int k = 0; k < 8; ++k) {
        // 0x94 is 0x80 plus the 20 bytes that follow: four of command and address, then 16 of
        // data. The read request below has four, hence 0x84.
        Bytes f{0x6E, 0x50, 0x94, 0x03, 0xE8, 0xAE, static_cast<std::uint8_t>(0x80 + 16 * k)};
        for (int n = 0; n < 16; ++n) f.push_back(edid_pattern(16 * k + n));
        f.push_back(xor_of(f, f.size()));
        expected.push_back(f);
    }
    expected.push_back({0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70});
    EXPECT_EQ(frames_sent(), expected);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(bus_.monitor().eeprom_at(kBlockAE, static_cast<std::uint8_t>(kEdidOffset + i)), edid_pattern(i)) << i;
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof FDATA), 0) << "the model record changed";

    // A presence check, 50 ms after each write frame, 100 ms before the read.
    std::vector<unsigned> waits{5};
    waits.insert(waits.end(), 8, 50);
    waits.push_back(100);
    EXPECT_EQ(clock_.sleeps, waits);

    ASSERT_EQ(keys_.reads.size(), 1u);
    const Cells& s = keys_.reads[0].cells;
    expect_text(s, 61, 19, "EDID Write OK !!", 0x9F);
    expect_cleared(g_screen.cells, 2, 5, 77, 20);
    EXPECT_EQ(attr_at(1, 12), 0x07);
    EXPECT_EQ(current_window(), TextWindow{});
}

TEST_F(EdidTest, CellsShowWrittenColonReadBackTenToARow) {
    set_edid(edid_pattern);
    bus_.monitor().faults().corrupt = {{3, 0x10}};  // a difference shows beside its written byte
    press({keys::kEnter});
    run(qz4_edid);
    const Cells& s = keys_.reads[0].cells;
    expect_box(s, 3, 5, 72, 20, 0x71);
    for (int i = 0; i < 128; ++i) {
        // A byte takes six columns: two digits written, a colon, two digits read back and a gap.
        // Byte 127 lands in row 18 with its first digit at column 54.
        const int y = 6 + i / 10, c = i % 10;
        SCOPED_TRACE(i);
        if (c == 0) {
            char label[8];
            std::snprintf(label, sizeof label, "%03d  :", i);
            expect_text(s, 5, y, label, 0x71);  // standard output keeps the box colours
        }
        expect_text(s, 12 + 6 * c, y, hex_byte(edid_pattern(i)), 0x1F);
        expect_text(s, 14 + 6 * c, y, ":", 0x13);
        // Byte 3 is written as 0x7A and comes back as 0x6A.
        expect_text(s, 15 + 6 * c, y, hex_byte(i == 3 ? edid_pattern(i) ^ 0x10 : edid_pattern(i)), 0x1D);
    }
    EXPECT_EQ(text_in(s, 60, 18, 5), "     ") << "the thirteenth row holds eight cells";
    expect_text(s, 61, 19, "Error bytes =   1", 0x9D);
}

// With writes ignored, the prefilled 0xFF comes back everywhere, so a byte counts as an error
// unless it is 0xFF itself: 128 - 10 = 118 for ten_ff. The last case alters the first and last
// bytes, to catch a comparison that stops short at either end.
TEST_F(EdidTest, MismatchCount) {
    const struct {
        const char* name;
        std::uint8_t (*edid)(int);
        bool read_only;
        std::vector<CorruptFault> corrupt;
        const char* verdict;
    } cases[] = {
        {"ignored writes, all FF back, EDID without FF", never_ff, true, {}, "Error bytes = 128"},
        {"ignored writes, all FF back, EDID with ten FF", ten_ff, true, {}, "Error bytes = 118"},
        {"two bytes changed in the read", edid_pattern, false, {{0, 0xFF}, {127, 0x01}}, "Error bytes =   2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults;
        faults.eeprom_read_only = c.read_only;
        faults.corrupt = c.corrupt;
        start_monitor(faults);
        fill_eeprom_edid(0xFF);
        set_edid(c.edid);
        press({keys::kEnter});
        run(qz4_edid);
        ASSERT_EQ(keys_.reads.size(), 1u);
        EXPECT_EQ(verdict(keys_.reads[0].cells), c.verdict);
        expect_cleared(g_screen.cells, 2, 5, 77, 20);
    }
}

// Beside the error count, what went wrong: the write-protect hint only when every frame was
// taken and the read-back answered.
TEST_F(EdidTest, TheLineBesideTheErrorsNamesRefusalsBeforeAWriteProtectedEeprom) {
    // Frames are numbered from 1: 1 to 8 are the writes and 9 is the read request.
    std::vector<NackFault> every_frame;
    for (int frame = 1; frame <= 8; ++frame) every_frame.push_back({frame, 3});
    const struct {
        const char* name;
        SimFaults faults;
        // Compared together with one blank cell after it, so a longer message does not pass.
        std::string line;
    } cases[] = {
        {"read-only EEPROM", {.eeprom_read_only = true}, "No frame read back as written: write-protected?"},
        {"every frame refused", {.nacks = every_frame}, "The monitor refused 8 of 8 frames"},
        {"the read-back refused", {.nacks = {{9, 0}}}, "The monitor did not answer the read-back"},
    };
    // The error count is 128 in all three cases, so this line is what tells them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_monitor(c.faults);
        fill_eeprom_edid(0xFF);
        set_edid(never_ff);
        press({keys::kEnter});
        run(qz4_edid);
        ASSERT_EQ(keys_.reads.size(), 1u);
        EXPECT_EQ(verdict(keys_.reads[0].cells), "Error bytes = 128");
        EXPECT_EQ(text_in(keys_.reads[0].cells, 5, 19, c.line.size() + 1), c.line + " ");
    }
}

TEST_F(EdidTest, EachByteShowsAsItGoes) {
    set_edid(edid_pattern);
    press({keys::kEnter});
    run(qz4_edid);
    // Counts the written and read-back cells filled at each refresh: they grow one at a time.
    int written = 0, read = 0;
    bool one_by_one = true;
    for (const ScreenProbe::Shot& shot : probe_.shots) {
        int w = 0, r = 0;
        for (int i = 0; i < 128; ++i) {
            const int y = 6 + i / 10, c = i % 10;
            w += cell_in(shot.cells, 12 + 6 * c, y).ch != ' ';
            r += cell_in(shot.cells, 15 + 6 * c, y).ch != ' ';
        }
        // A refresh that adds no byte is accepted; a jump of two or more is not. The totals left
        // after the loop are those of the last refresh.
        one_by_one = one_by_one && w - written <= 1 && r - read <= 1;
        written = w;
        read = r;
    }
    EXPECT_TRUE(one_by_one) << "bytes were shown in batches";
    EXPECT_EQ(written, 128);
    EXPECT_EQ(read, 128);
}

TEST_F(EdidTest, AnExtendedKeyEndsTheScreenWhole) {
    press({keys::kUp});
    run(qz4_edid);
    EXPECT_FALSE(key_waiting()) << "the second half of the key was left for the menu";
    expect_cleared(g_screen.cells, 2, 5, 77, 20);
}

}  // namespace
