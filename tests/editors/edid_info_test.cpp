#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editors/editors.h"
#include "editor_fixture.h"
#include "platform/pc/keyboard.h"

namespace {
int byte_x(int n) { return 13 + 4 * (n % 16); }
int byte_y(int n) { return 7 + 2 * (n / 16); }
constexpr int kCheckX = 73, kCheckY = 21;

std::string shown(const KeyRead& s, int x, int y) {
    return {static_cast<char>(s.at(x, y).ch), static_cast<char>(s.at(x + 1, y).ch)};
}
}  // namespace

class EdidInfoTest : public EditorTest {
protected:
    // Bytes 0 to 126 sum to 0x1234 (byte 126 is 0xA0); byte 127 as loaded is 0x55.
    void SetUp() override {
        EditorTest::SetUp();
        fill_record();
        for (int n = 0; n < 126; ++n) FDATA.DDC_Data.DATA[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>((n * 11) % 73);
        FDATA.DDC_Data.DATA[126] = 0xA0;
        FDATA.DDC_Data.DATA[127] = 0x55;
        write_model_file();
    }
    void run_editor() {
        int result = 0;
        run([&] { result = edid_info(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(keys_.left(), 0u) << "keys left over";
    }
    static std::vector<std::uint8_t> edid() { return {FDATA.DDC_Data.DATA.begin(), FDATA.DDC_Data.DATA.end()}; }
    static std::uint8_t checksum_of(std::vector<std::uint8_t> block) {
        unsigned sum = 0;
        for (int n = 0; n < 127; ++n) sum += block[static_cast<std::size_t>(n)];
        return static_cast<std::uint8_t>(-sum);
    }
};

TEST_F(EdidInfoTest, EntryShowsGridThenValuesThenChecksum) {
    type("ab");  // the two entry waits
    press({keys::kEsc});
    type("y");
    run_editor();
    ASSERT_EQ(keys_.reads.size(), 4u);
    const KeyRead& grid = keys_.reads[0];
    const KeyRead& values = keys_.reads[1];
    const KeyRead& loop = keys_.reads[2];

    EXPECT_EQ(grid.at(6, 4), (Cell{0xDA, 0x1A}));
    EXPECT_EQ(grid.at(75, 22), (Cell{0xD9, 0x1A}));
    EXPECT_EQ(grid.at(11, 20), (Cell{0xC5, 0x1A}));
    EXPECT_EQ(shown(grid, byte_x(0), byte_y(0)), "  ");
    EXPECT_EQ(grid.at(7, 5), (Cell{'E', 0x1E}));
    EXPECT_EQ(shown(grid, 12, 5), " 0");
    EXPECT_EQ(shown(grid, 72, 5), " F");
    EXPECT_EQ(shown(grid, 7, 7) + static_cast<char>(grid.at(9, 7).ch), " 0 ");
    EXPECT_EQ(shown(grid, 7, 21), " 7");

    for (int n = 0; n < 127; ++n) {
        EXPECT_EQ(shown(values, byte_x(n), byte_y(n)), hex_byte(FDATA.DDC_Data.DATA[static_cast<std::size_t>(n)])) << n;
        EXPECT_EQ(values.at(byte_x(n), byte_y(n)).attr, 0x1F) << n;
    }
    EXPECT_EQ(shown(values, byte_x(126), byte_y(126)), "A0");
    EXPECT_EQ(shown(values, kCheckX, kCheckY), "55");  // as loaded, until the second key
    EXPECT_EQ(shown(loop, kCheckX, kCheckY), "CC");   // 0x100 - 0x34
    EXPECT_EQ(loop.at(byte_x(0), byte_y(0)).attr, 0x2F);
    EXPECT_FALSE(loop.cursor_visible);
    EXPECT_EQ(FDATA.DDC_Data.DATA[127], 0x55);  // left with yes: nothing stored
}

TEST_F(EdidInfoTest, ChecksumOnEntryIsStoredByF10WithoutEdits) {
    struct Case {
        int last_byte;  // byte 126, to set the sum
        std::uint8_t check;
    };
    // Bytes 0 to 125 sum to 0x1194.
    const Case cases[] = {{0xA0, 0xCC}, {0x6C, 0x00}, {0x6B, 0x01}, {0x6D, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_byte);
        FDATA.DDC_Data.DATA[126] = static_cast<std::uint8_t>(c.last_byte);
        FDATA.DDC_Data.DATA[127] = 0x55;
        write_model_file();
        std::vector<std::uint8_t> want = record_image();
        want[915 + 127] = c.check;
        press({keys::kRight, keys::kF10});  // one extended key passes both entry waits
        run_editor();
        EXPECT_EQ(record_image(), want);
        EXPECT_EQ(read_model_file(), want);
    }
}

TEST_F(EdidInfoTest, ChecksumFollowsEachEdit) {
    type("ab");
    press({keys::kEnter});
    type("10\r");  // byte 0: 0x00 -> 0x10
    press({keys::kRight, keys::kEnter});
    type("00\r");  // byte 1: 0x0B -> 0x00
    press({keys::kF10});
    run_editor();
    // reads: 2 waits, Enter, '1', '0', Enter, Right, ...
    const KeyRead& after_first = keys_.reads.at(6);
    EXPECT_EQ(shown(after_first, kCheckX, kCheckY), "BC");
    EXPECT_EQ(after_first.at(kCheckX, kCheckY).attr, 0x4F);  // written in the editing colours
    EXPECT_EQ(after_first.at(byte_x(0), byte_y(0)).attr, 0x2F);
    EXPECT_EQ(FDATA.DDC_Data.DATA[0], 0x10);
    EXPECT_EQ(FDATA.DDC_Data.DATA[1], 0x00);
    EXPECT_EQ(FDATA.DDC_Data.DATA[127], 0xC7);
    EXPECT_EQ(checksum_of(edid()), FDATA.DDC_Data.DATA[127]);
    EXPECT_EQ(read_model_file(), record_image());
    EXPECT_EQ(speaker_.bells(), 2);
}

TEST_F(EdidInfoTest, ByteTypedIntoTheChecksumIsReplaced) {
    type("ab");
    press({keys::kUp, keys::kLeft, keys::kEnter});  // row 7, column F: byte 127
    type("12\r");
    press({keys::kF10});
    run_editor();
    EXPECT_EQ(shown(keys_.reads.back(), kCheckX, kCheckY), "CC");
    EXPECT_EQ(FDATA.DDC_Data.DATA[127], 0xCC);
}

TEST_F(EdidInfoTest, HighByteShowsTwoDigitsInTheFieldAndEscKeepsIt) {
    press({keys::kRight, keys::kUp, keys::kLeft, keys::kLeft, keys::kEnter, keys::kEsc, keys::kF10});
    run_editor();
    const KeyRead& in_field = keys_.reads.at(5);  // Iedit's first read
    EXPECT_EQ(shown(in_field, byte_x(126), byte_y(126)), "A0");
    EXPECT_EQ(in_field.at(byte_x(126), byte_y(126)).attr, 0x4F);
    EXPECT_TRUE(in_field.cursor_visible);
    EXPECT_EQ(FDATA.DDC_Data.DATA[126], 0xA0);
    EXPECT_EQ(FDATA.DDC_Data.DATA[127], 0xCC);
}

TEST_F(EdidInfoTest, CursorWrapsOnAllFourSides) {
    struct Case {
        const char* name;
        std::vector<KeyCode> moves;
        int byte;
    };
    const KeyCode U = keys::kUp, D = keys::kDown, L = keys::kLeft, R = keys::kRight;
    const std::vector<Case> cases = {
        {"start", {}, 0},
        {"Up from row 0", {U}, 112},
        {"Down from row 7", {U, D}, 0},
        {"Left from column 0", {L}, 15},
        {"Right from column F", {L, R}, 0},
        {"Down", {D, D, R}, 33},
        {"Up twice", {U, U, L, L}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_record();
        for (int n = 0; n < 128; ++n) FDATA.DDC_Data.DATA[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
        std::vector<std::uint8_t> want = edid();
        want[static_cast<std::size_t>(c.byte)] = 0xEE;
        want[127] = checksum_of(want);
        type("ab");
        for (KeyCode k : c.moves) press({k});
        press({keys::kEnter});
        type("ee\r");
        press({keys::kF10});
        keys_.reads.clear();
        run_editor();
        EXPECT_EQ(edid(), want);
    }
}

TEST_F(EdidInfoTest, EscThenNoKeepsEditsAndEscThenYesDropsThem) {
    const auto before = record_image();
    type("ab");
    press({keys::kEnter});
    type("77\r");
    press({keys::kEsc});
    type("n");
    press({keys::kF10});
    run_editor();
    EXPECT_EQ(FDATA.DDC_Data.DATA[0], 0x77);
    EXPECT_EQ(read_model_file(), record_image());

    fill_record();
    std::memcpy(&FDATA, before.data(), before.size());
    write_model_file();
    type("ab");
    press({keys::kEnter});
    type("77\r");
    press({keys::kEsc});
    type("y");
    run_editor();
    EXPECT_EQ(record_image(), before);
    EXPECT_EQ(read_model_file(), before);
}

TEST_F(EdidInfoTest, LeavingPutsBackEveryCell) {
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "F10" : "Esc, Y");
        fill_screen();
        const auto before = g_screen.cells;
        type("ab");
        press({keys::kDown, keys::kEnter});
        type("3\r");
        if (save) {
            press({keys::kF10});
        } else {
            press({keys::kEsc});
            type("y");
        }
        run_editor();
        EXPECT_EQ(g_screen.cells, before);
        EXPECT_FALSE(cursor_shown());
    }
}

// A real EDID block edited and saved stays valid for an EDID checker that no one here wrote.
TEST_F(EdidInfoTest, EditedDemoBlockPassesAnIndependentChecker) {
    if (std::system("command -v edid-decode >/dev/null 2>&1") != 0) GTEST_SKIP() << "edid-decode is not installed";
    std::filesystem::copy_file(std::filesystem::path(IICADJ_DEMO_DIR) / "CRT17A.SFD", kModelFile,
                               std::filesystem::copy_options::overwrite_existing);
    data_load(kModelFile);
    type("ab");
    press({keys::kDown, keys::kEnter});
    type("2A\r");  // byte 16: the week of manufacture
    press({keys::kF10});
    run_editor();
    const std::vector<std::uint8_t> file = read_model_file();
    ASSERT_EQ(file.size(), kSfdSize);
    EXPECT_EQ(file[kEdidOffset + 16], 0x2A);
    {
        std::ofstream block("edid.bin", std::ios::binary);
        block.write(reinterpret_cast<const char*>(file.data() + kEdidOffset), kEdidSize);
    }
    EXPECT_EQ(std::system("edid-decode --check edid.bin > report.txt 2>&1"), 0);
    std::ifstream in("report.txt");
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("EDID conformity: PASS"), std::string::npos) << report;
    EXPECT_NE(report.find("Made in: week 42"), std::string::npos) << report;
}

namespace {
// Row `y` from column `x`, `n` cells, as text.
std::string grid_row_text(const KeyRead& s, int x, int y, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += static_cast<char>(s.at(x + i, y).ch);
    return t;
}
constexpr int kBottomRow = 22, kLabelX = 12, kLabelEnd = 73;
}  // namespace

class EdidInfoViewTest : public EdidInfoTest {
protected:
    void load_demo() {
        std::filesystem::copy_file(std::filesystem::path(IICADJ_DEMO_DIR) / "CRT17A.SFD", kModelFile,
                                   std::filesystem::copy_options::overwrite_existing);
        data_load(kModelFile);
    }
};

// The field of the byte under the cursor is named on the grid's bottom line, in the line's
// colours, and a shorter name after a longer one leaves the rest of the line as drawn.
TEST_F(EdidInfoViewTest, TheFieldUnderTheCursorIsNamedOnTheBottomLine) {
    load_demo();
    type("ab");
    press_n(keys::kRight, 12);  // reads[10]: byte 0x08, reads[14]: byte 0x0C
    press_n(keys::kLeft, 4);    // reads[18]: byte 0x08 again
    press({keys::kDown});       // reads[19]: byte 0x18
    press_n(keys::kUp, 2);      // reads[21]: byte 0x78
    press_n(keys::kRight, 7);   // reads[28]: byte 0x7F
    press({keys::kEsc});
    type("y");
    run_editor();
    const KeyRead& grid = keys_.reads[0];
    const std::string bare = grid_row_text(grid, kLabelX, kBottomRow, kLabelEnd - kLabelX + 1);
    const std::pair<std::size_t, std::string> cases[] = {
        {2, " Header, 0x00-0x07 "},
        {10, " Manufacturer ID, 0x08-0x09 "},
        {14, " Serial number (32-bit), 0x0C-0x0F "},
        {18, " Manufacturer ID, 0x08-0x09 "},
        {19, " Features: DPMS, colour, preferred, 0x18 "},
        {28, " Checksum, 0x7F "},
    };
    for (const auto& [read, label] : cases) {
        SCOPED_TRACE(label);
        const KeyRead& s = keys_.reads.at(read);
        const std::string line = grid_row_text(s, kLabelX, kBottomRow, kLabelEnd - kLabelX + 1);
        EXPECT_EQ(line.substr(0, label.size()), label);
        EXPECT_EQ(line.substr(label.size()), bare.substr(label.size())) << "the rest of the line as drawn";
        EXPECT_EQ(s.at(kLabelX, kBottomRow).attr, grid.at(kLabelX, kBottomRow).attr);
    }
    // The grid's corners and the cells either side of the label are the grid's own.
    for (int x : {6, 11, 74, 75}) EXPECT_EQ(keys_.reads[14].at(x, kBottomRow), grid.at(x, kBottomRow)) << x;
}

// F2 shows the working copy decoded, problems first, a page at a time; Esc or F2 brings the
// grid back as it was, with the cursor on the byte it was on.
TEST_F(EdidInfoViewTest, F2ShowsTheDecodedBlockAPageAtATimeAndGoesBackToTheSameCursor) {
    for (const KeyCode back : {keys::kEsc, keys::fkey(2)}) {
        SCOPED_TRACE(back == keys::kEsc ? "Esc" : "F2");
        fill_record();
        load_demo();
        type("ab");
        press({keys::kDown, keys::kEnter});
        type("2a\r");                        // byte 0x10, the week: 42
        press({keys::fkey(2)});              // the view, page 1
        press({keys::kPgUp, keys::kPgDn});   // nothing before page 1; then page 2
        press({keys::kDown, keys::kUp});     // page 3, back to page 2
        press({back});
        press({keys::kEnter});
        type("0c\r");                        // where the cursor is: byte 0x10 still
        press({keys::kF10});
        keys_.reads.clear();
        run_editor();
        // reads: 2 waits, Down, Enter, '2', 'a', Enter, F2 | PgUp PgDn Down Up back | Enter ...
        const KeyRead& before = keys_.reads.at(7);
        const KeyRead& page1 = keys_.reads.at(8);
        const KeyRead& still1 = keys_.reads.at(9);
        const KeyRead& page2 = keys_.reads.at(10);
        const KeyRead& page3 = keys_.reads.at(11);
        const KeyRead& again2 = keys_.reads.at(12);
        const KeyRead& after = keys_.reads.at(13);
        EXPECT_EQ(grid_row_text(page1, 8, 4, 27), " EDID decoded: page 1 of 4 ");
        EXPECT_EQ(grid_row_text(page1, 8, 5, 12), "No problems.");
        std::string all;
        for (const KeyRead* s : {&page1, &page2, &page3})
            for (int y = 5; y <= 21; ++y) all += grid_row_text(*s, 8, y, 66) + "\n";
        EXPECT_NE(all.find("Made in: week 42 of"), std::string::npos) << all;
        EXPECT_NE(all.find("Established Timings I & II:"), std::string::npos) << all;
        EXPECT_EQ(grid_row_text(still1, 8, 4, 27), grid_row_text(page1, 8, 4, 27));
        EXPECT_EQ(grid_row_text(page2, 8, 4, 27), " EDID decoded: page 2 of 4 ");
        EXPECT_EQ(grid_row_text(page3, 8, 4, 27), " EDID decoded: page 3 of 4 ");
        EXPECT_EQ(grid_row_text(again2, 8, 5, 66), grid_row_text(page2, 8, 5, 66));
        EXPECT_EQ(page1.at(8, 5).attr, 0x1F);
        for (int y = 4; y <= 22; ++y)
            EXPECT_EQ(grid_row_text(after, 6, y, 70), grid_row_text(before, 6, y, 70)) << "row " << y;
        EXPECT_EQ(after.at(byte_x(0x10), byte_y(0x10)).attr, 0x2F) << "the cursor where it was";
        EXPECT_EQ(FDATA.DDC_Data.DATA[0x10], 0x0C);
        EXPECT_EQ(checksum_of(edid()), FDATA.DDC_Data.DATA[127]);
    }
}

// A block with errors shows them first, in the problem colour.
TEST_F(EdidInfoViewTest, F2ShowsABrokenBlocksErrorsFirst) {
    press({keys::kRight, keys::fkey(2), keys::kEsc, keys::kEsc});
    type("y");
    run_editor();
    const KeyRead& view = keys_.reads.at(2);  // taken as the view waits for Esc
    EXPECT_EQ(grid_row_text(view, 8, 5, 18), "ERROR No EDID head");
    EXPECT_EQ(view.at(8, 5).attr, 0x1E);
}

// The view and the label are gone when the editor ends: every cell as it was.
TEST_F(EdidInfoViewTest, LeavingAfterTheViewPutsBackEveryCell) {
    load_demo();
    fill_screen();
    const auto before = g_screen.cells;
    press({keys::kRight, keys::kDown, keys::fkey(2), keys::kPgDn, keys::kEsc, keys::kF10});
    run_editor();
    EXPECT_EQ(g_screen.cells, before);
}
