// The model record as a file image: member offsets, value encoding, the round trip and the
// short- and long-file rules.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "model/files.h"
#include "model/sfd.h"
#include "model_fixture.h"

// Pins the byte layout of SFD, then checks that loading and saving carry those bytes through
// unchanged. The file tests write an image into the scratch directory, call data_load and inspect
// the global FDATA, either member by member or as raw bytes. Saving works the other way, from
// FDATA to a file whose name comes from workname, so both must be set before data_save_auto runs.
// An empty popups() shows that no red message was up at any captured wait.
TEST(RecordLayout, EveryMemberAtItsFileOffset) {
    struct Row {
        const char* member;
        std::size_t offset;
        std::size_t size;
    };
    const Row table[] = {
        {"Cal_Mnt", offsetof(SFD, Cal_Mnt), sizeof(SFD::Cal_Mnt)},
        {"ADJ_Data", offsetof(SFD, ADJ_Data), sizeof(SFD::ADJ_Data)},
        {"Sys_Data", offsetof(SFD, Sys_Data), sizeof(SFD::Sys_Data)},
        {"MData", offsetof(SFD, MData), sizeof(SFD::MData)},
        {"DDC_Data", offsetof(SFD, DDC_Data), sizeof(SFD::DDC_Data)},
        {"Color_Data", offsetof(SFD, Color_Data), sizeof(SFD::Color_Data)},
        {"MANUFAC_Data", offsetof(SFD, MANUFAC_Data), sizeof(SFD::MANUFAC_Data)},
        {"TAMOSYNC_Data", offsetof(SFD, TAMOSYNC_Data), sizeof(SFD::TAMOSYNC_Data)},
        {"TAMO_Data", offsetof(SFD, TAMO_Data), sizeof(SFD::TAMO_Data)},
        {"Video_Data", offsetof(SFD, Video_Data), sizeof(SFD::Video_Data)},
        {"SaveADJData", offsetof(SFD, SaveADJData), sizeof(SFD::SaveADJData)},
        {"Mode_Save.Address", offsetof(Mode_Save, Address), sizeof(Mode_Save::Address)},
        {"Mode_Save.Frequency", offsetof(Mode_Save, Frequency), sizeof(Mode_Save::Frequency)},
        {"Mode_Save.Polarity", offsetof(Mode_Save, Polarity), 1},
        {"Mode_Save.Fac_Usr", offsetof(Mode_Save, Fac_Usr), 1},
        {"Mode_Save.Work", offsetof(Mode_Save, Work), 1},
    };
    // The SFD offsets are running sums of the sizes, so the record has no padding: 360 + 120 =
    // 480, then 480 + 45 = 525. The Mode_Save rows restart at 0 and end at 13 bytes, which makes
    // the 390 bytes of MData 30 entries.
    const Row expected[] = {
        {"Cal_Mnt", 0, 360},       {"ADJ_Data", 360, 120},    {"Sys_Data", 480, 45},
        {"MData", 525, 390},       {"DDC_Data", 915, 128},    {"Color_Data", 1043, 30},
        {"MANUFAC_Data", 1073, 16}, {"TAMOSYNC_Data", 1089, 66}, {"TAMO_Data", 1155, 2},
        {"Video_Data", 1157, 66},  {"SaveADJData", 1223, 30}, {"Mode_Save.Address", 0, 2},
        {"Mode_Save.Frequency", 2, 8}, {"Mode_Save.Polarity", 10, 1}, {"Mode_Save.Fac_Usr", 11, 1},
        {"Mode_Save.Work", 12, 1},
    };
    // Rows are paired by position, so a new member must go at the same place in both tables.
    static_assert(std::size(table) == std::size(expected));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].member);
        EXPECT_EQ(table[i].offset, expected[i].offset);
        EXPECT_EQ(table[i].size, expected[i].size);
    }
    // Catches what the offsets can't: padding or a member added after SaveADJData, which ends at
    // 1223 + 30 = 1253.
    EXPECT_EQ(sizeof(SFD), 1253u);
}

class RecordFileTest : public ModelDirTest {};

// A file built by hand from the byte layout loads into the members it means.
TEST_F(RecordFileTest, HandBuiltFileLoadsIntoItsMembers) {
    // Bytes not set below stay zero; the MData[1].Work check relies on that.
    std::vector<std::uint8_t> img(kSfdSize, 0);
    // Stores the low byte first, so 0x1234 becomes 34 12.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        img[at] = static_cast<std::uint8_t>(v);
        img[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(0 + 2 * 1, 0x1234);                      // Cal_Mnt[0][1]
    // Element 6 * 29 + 5 = 179 starts at byte 358, the last slot of the 360-byte table.
    put16(0 + 2 * (6 * 29 + 5), 0xFFFE);           // Cal_Mnt[29][5] = -2
    img[360 + 0 * 40 + 26] = 0x7A;                 // ADJ_Data[0][26]: VCP code
    img[360 + 2 * 40 + 0] = 200;                   // ADJ_Data[2][0]: limit
    img[525 + 13 * 2 + 12] = 1;                    // MData[2].Work
    const float hz = 31.47f;                       // MData[1].Frequency[1], little-endian
    std::uint32_t u;
    std::memcpy(&u, &hz, 4);
    // MData[1] starts at 538 and its second frequency at 544. Shifting puts the lowest byte first
    // whatever the host's byte order.
    for (int i = 0; i < 4; ++i) img[525 + 13 + 2 + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
    img[915] = 0x00;
    img[916] = 0xFF;                               // DDC_Data.DATA[1]
    img[1155 + 1] = 0x5A;                          // TAMO_Data[1]
    img[1223 + 29] = 0x99;                         // SaveADJData[29], the last byte
    write_bytes("HAND.SFD", img);

    data_load("HAND.SFD");
    EXPECT_EQ(FDATA.Cal_Mnt[0][1], 0x1234);
    EXPECT_EQ(FDATA.Cal_Mnt[29][5], -2);
    EXPECT_EQ(FDATA.ADJ_Data[0][26], 0x7A);
    EXPECT_EQ(FDATA.ADJ_Data[2][0], 200);
    EXPECT_EQ(FDATA.MData[2].Work, 1);
    EXPECT_EQ(FDATA.MData[1].Work, 0);
    EXPECT_FLOAT_EQ(FDATA.MData[1].Frequency[1], 31.47f);
    EXPECT_EQ(FDATA.DDC_Data.DATA[1], 0xFF);
    EXPECT_EQ(FDATA.TAMO_Data[1], 0x5A);
    EXPECT_EQ(FDATA.SaveADJData[29], 0x99);
    EXPECT_TRUE(popups().empty());
}

TEST_F(RecordFileTest, AnyImageLoadsAndSavesBackByteForByte) {
    // Neighbouring bytes differ by 7 modulo 256, so data shifted by a few bytes would not compare
    // equal.
    const auto img = pattern_image(3);
    write_bytes("RT.SFD", img);
    data_load("RT.SFD");
    ASSERT_EQ(fdata_bytes(), img);

    std::strcpy(workname, "RT.DAT");
    FDATA = SFD{};
    // With the file emptied, a save that wrote nothing could not pass on the bytes left from the
    // load.
    write_bytes("RT.SFD", {});  // the save must bring the whole image back
    std::memcpy(&FDATA, img.data(), img.size());
    data_save_auto();
    EXPECT_EQ(file_bytes("RT.SFD"), img);
    EXPECT_TRUE(popups().empty());
}

TEST_F(RecordFileTest, ShortFileReplacesOnlyItsBytesLongFileOnlyTheFirst1253) {
    const auto before = pattern_image(1);
    std::memcpy(&FDATA, before.data(), before.size());

    std::vector<std::uint8_t> shorter(1000, 0xEE);
    write_bytes("SHORT.SFD", shorter);
    data_load("SHORT.SFD");
    auto now = fdata_bytes();
    EXPECT_TRUE(std::all_of(now.begin(), now.begin() + 1000, [](std::uint8_t b) { return b == 0xEE; }));
    // The last 253 bytes must still hold the earlier pattern, so a short load neither clears nor
    // fills the tail.
    EXPECT_TRUE(std::equal(now.begin() + 1000, now.end(), before.begin() + 1000));

    auto longer = pattern_image(9);
    longer.resize(4000, 0x11);
    write_bytes("LONG.SFD", longer);
    data_load("LONG.SFD");
    now = fdata_bytes();
    // The range ends with the record, so the 0x11 filler from byte 1253 on is not compared.
    EXPECT_TRUE(std::equal(now.begin(), now.end(), longer.begin()));

    write_bytes("EMPTY.SFD", {});
    data_load("EMPTY.SFD");
    // Zero bytes read means zero bytes replaced: the record still holds the start of LONG.SFD.
    EXPECT_EQ(fdata_bytes(), now);
    EXPECT_TRUE(popups().empty());
}
