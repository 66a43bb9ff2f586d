// The generated demo model files: whole records that the program loads, with a usable
// adjustment table, the usual modes working and a well-formed EDID block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>

#include "model/files.h"
#include "model_fixture.h"

class DemoDataTest : public ModelDirTest {};

// Copies the demo files into the test's own directory and starts the program there, so the work
// file found among them has to lead to the model it names.
TEST_F(DemoDataTest, StartUpLoadsTheNamedDemoModel) {
    for (const auto& e : std::filesystem::directory_iterator(IICADJ_DEMO_DIR))
        if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir_ / e.path().filename());
    run([] { model_set(0); });
    EXPECT_TRUE(popups().empty());
    EXPECT_STREQ(workname, "CRT17A.DAT");
    // The second byte of an EDID header is 0xFF; a record left at zero would not have it.
    EXPECT_EQ(FDATA.DDC_Data.DATA[1], 0xFF);
}

TEST_F(DemoDataTest, EveryModelIsAUsableRecord) {
    // Counted so that a directory without models fails at the end instead of passing with nothing
    // checked.
    int models = 0;
    for (const auto& e : std::filesystem::directory_iterator(IICADJ_DEMO_DIR)) {
        if (e.path().extension() != ".SFD") continue;
        SCOPED_TRACE(e.path().filename().string());
        ++models;
        // A file of another size is no whole record, so the checks of its fields are not worth
        // running.
        ASSERT_EQ(std::filesystem::file_size(e.path()), kSfdSize);
        data_load(e.path().c_str());
        for (std::size_t n = 0; n < 27; ++n) {
            // Row 2 holds the upper limit of each item: it must not be zero, and the saved value
            // may not exceed it.
            EXPECT_NE(FDATA.ADJ_Data[2][n], 0) << "item " << n;
            EXPECT_LE(FDATA.SaveADJData[n], FDATA.ADJ_Data[2][n]) << "item " << n;
        }
        for (std::size_t m = 0; m < 12; ++m) EXPECT_NE(FDATA.MData[m].Work, 0) << "mode " << m + 1;
        const auto& edid = FDATA.DDC_Data.DATA;
        const std::array<std::uint8_t, 8> header{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        EXPECT_TRUE(std::equal(header.begin(), header.end(), edid.begin()));
        // The last byte of an EDID block is chosen so that all 128 add up to a multiple of 256.
        EXPECT_EQ(std::accumulate(edid.begin(), edid.end(), 0u) % 256, 0u);
        // Bytes 18 and 19 are the EDID version and revision, here 1.3.
        EXPECT_EQ(edid[18], 1);
        EXPECT_EQ(edid[19], 3);
        EXPECT_EQ(edid[20] & 0x80, 0);  // analog input
        bool name = false, range = false;
        // Four descriptors of 18 bytes start at 54, 72, 90 and 108; byte 126 is already past them.
        for (std::size_t d = 54; d < 126; d += 18) {
            // Two leading zero bytes mark a descriptor that is not a timing. Its byte 3 then tells
            // the kind: 0xFC is the monitor name, 0xFD the range limits.
            if (edid[d] == 0 && edid[d + 1] == 0) {
                name = name || edid[d + 3] == 0xFC;
                range = range || edid[d + 3] == 0xFD;
            }
        }
        EXPECT_TRUE(name);
        EXPECT_TRUE(range);
    }
    EXPECT_GE(models, 2);
}

// An EDID checker that no one here wrote must find each demo block conformant.
TEST_F(DemoDataTest, EveryEdidPassesAnIndependentChecker) {
    // The checker is an outside tool, so a machine without it skips the test and does not fail it.
    if (std::system("command -v edid-decode >/dev/null 2>&1") != 0) GTEST_SKIP() << "edid-decode is not installed";
    for (const auto& e : std::filesystem::directory_iterator(IICADJ_DEMO_DIR)) {
        if (e.path().extension() != ".SFD") continue;
        SCOPED_TRACE(e.path().filename().string());
        data_load(e.path().c_str());
        const std::filesystem::path block = dir_ / "edid.bin";
        {
            // The stream lives in a scope of its own, so it is closed and the block is on disk
            // before the checker opens it.
            std::ofstream out(block, std::ios::binary);
            out.write(reinterpret_cast<const char*>(FDATA.DDC_Data.DATA.data()), kEdidSize);
        }
        // Both output streams go to the report, which is shown if the check fails.
        const std::string cmd = "edid-decode --check '" + block.string() + "' > '" + (dir_ / "report").string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream report(dir_ / "report");
        const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        // The exit status alone is not relied on: the report must also state the pass.
        EXPECT_NE(text.find("EDID conformity: PASS"), std::string::npos) << text;
    }
}
