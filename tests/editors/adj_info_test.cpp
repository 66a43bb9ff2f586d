/*
 * Drives adj_info() with keys queued in advance and checks what it drew, stored and wrote to the
 * model file. Keys are queued first, then run_editor() plays them; keys_.reads holds the screen as
 * it stood at each key read, so reads[i] shows the effect of the keys before key i. These reads
 * pile up over several runs until a test clears them.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/editors.h"
#include "editor_fixture.h"
#include "platform/pc/keyboard.h"

namespace {
// The 39 items stand in three grids of 13, five columns per item and seven rows per grid. Item 26
// in row 2 is at x = 13 and y = 7 + 14 + 2 = 23.
int value_x(int n) { return 13 + 5 * (n % 13); }
int value_y(int r, int n) { return 7 + 7 * (n / 13) + r; }
// Offset in the record image. A row takes 40 bytes though 39 are shown, so row 2, item 26 is at
// 360 + 80 + 26 = 466.
std::size_t adj_offset(int r, int n) { return 360 + static_cast<std::size_t>(r * 40 + n); }
}  // namespace

// Starts with the same known record in memory and in the model file, so a change in either can be
// traced to the editor.
class AdjInfoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        fill_record();
        write_model_file();
    }
    void run_editor() {
        int result = 0;
        run([&] { result = adj_info(); });
        EXPECT_EQ(result, 1);
        // A leftover key means the editor ended earlier than the script expects.
        EXPECT_EQ(keys_.left(), 0u) << "keys left over";
    }
};

TEST_F(AdjInfoTest, ShowsEveryItemInItsCellWithLabelsAndLines) {
    press({keys::kEsc});
    type("y");
    run_editor();
    // Taken as the editor waits for its first key, so the Esc has not acted yet.
    const KeyRead& s = keys_.reads.at(0);
    for (int r = 0; r < 3; ++r) {
        for (int n = 0; n < 39; ++n) {
            const std::string want = hex_byte(FDATA.ADJ_Data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)]);
            const int x = value_x(n), y = value_y(r, n);
            const std::string got{static_cast<char>(s.at(x, y).ch), static_cast<char>(s.at(x + 1, y).ch)};
            EXPECT_EQ(got, want) << "row " << r << " item " << n;
            // 0x2F marks the cell under the cursor, which starts on row 0, item 0.
            EXPECT_EQ(s.at(x, y).attr, n == 0 && r == 0 ? 0x2F : 0x1F) << "row " << r << " item " << n;
        }
    }
    // Lines in the foreground found on entry, on blue; grid 2's bottom line reaches row 24.
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(s.at(2, 4 + 7 * t), (Cell{0xDA, 0x1A}));
        EXPECT_EQ(s.at(76, 4 + 7 * t), (Cell{0xBF, 0x1A}));
        EXPECT_EQ(s.at(11, 6 + 7 * t), (Cell{0xC5, 0x1A}));
        EXPECT_EQ(s.at(76, 10 + 7 * t), (Cell{0xD9, 0x1A}));
    }
    // The cell just right of the last grid's corner must stay as it was before the editor drew.
    EXPECT_EQ(s.at(77, 24), (Cell{' ', 0x07}));
    auto text_at = [&](int x, int y, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(s.at(x + i, y).ch));
        return out;
    };
    EXPECT_EQ(text_at(12, 5, 3), " HP");
    EXPECT_EQ(text_at(72, 5, 3), "CON");
    EXPECT_EQ(text_at(12, 12, 3), "BRT");
    EXPECT_EQ(text_at(67, 12, 3), "TIL");
    EXPECT_EQ(text_at(12, 19, 3), "HSp");
    // Item 27, next to "HSp", has no label.
    EXPECT_EQ(text_at(17, 19, 4), "    ");
    EXPECT_EQ(text_at(3, 7, 5), " VCP ");
    EXPECT_EQ(text_at(3, 15, 8), " MAXMSB ");
    EXPECT_EQ(text_at(3, 23, 8), " MAXLSB ");
    EXPECT_EQ(s.at(12, 5).attr, 0x1E);
    EXPECT_EQ(s.at(3, 23).attr, 0x1E);
    EXPECT_FALSE(s.cursor_visible);
}

TEST_F(AdjInfoTest, CursorMovesAndWrapsToTheRightElement) {
    struct Case {
        const char* name;
        std::vector<KeyCode> moves;
        // The nine screen rows map to three data rows per grid: four Downs reach row 1 of grid 1,
        // which is row 1, item 13.
        int row, item;
    };
    const KeyCode U = keys::kUp, D = keys::kDown, L = keys::kLeft, R = keys::kRight;
    const std::vector<Case> cases = {
        {"start", {}, 0, 0},
        {"Left wraps to the last item", {L}, 0, 12},
        {"Right wraps back to the first", {L, R}, 0, 0},
        {"Up stops at row 0", {U, R}, 0, 1},
        {"Down into grid 1", {D, D, D}, 0, 13},
        {"wrap stays in its grid", {D, D, D, L}, 0, 25},
        {"Down stops at row 8", {D, D, D, D, D, D, D, D, D, D}, 2, 26},
        {"Up again", {D, D, D, D, D, U}, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case saved its edit, so the record is filled afresh.
        fill_record();
        std::vector<std::uint8_t> want = record_image();
        // Comparing the whole image also catches a store into a wrong cell.
        want[adj_offset(c.row, c.item)] = 0xEE;
        for (KeyCode k : c.moves) press({k});
        press({keys::kEnter});
        type("ee\r");
        press({keys::kF10});
        keys_.reads.clear();
        run_editor();
        EXPECT_EQ(record_image(), want);
        // The edited cell was the marked one.
        const KeyRead& at_enter = keys_.reads.at(c.moves.size());
        EXPECT_EQ(at_enter.at(value_x(c.item), value_y(c.row, c.item)).attr, 0x2F);
    }
}

TEST_F(AdjInfoTest, F10StoresTheShownColumnsAndWritesTheWholeRecord) {
    // Item 26 ("HSp"), row 2: the last row of the last grid.
    press_n(keys::kDown, 8);
    press({keys::kEnter});
    type("5A\r");
    press({keys::kF10});
    // Taken before the run, since F10 changes the record.
    std::vector<std::uint8_t> want = record_image();
    want[adj_offset(2, 26)] = 0x5A;
    run_editor();
    EXPECT_EQ(record_image(), want);  // column 39 and everything else as it was
    EXPECT_EQ(read_model_file(), want);
    EXPECT_EQ(speaker_.bells(), 1);
}

TEST_F(AdjInfoTest, EnterTwiceStoresZeroAndEnterEscKeeps) {
    const auto before = record_image();
    // Enter on an untouched field stores 0 in item 0; Esc then leaves item 1 alone.
    press({keys::kEnter, keys::kEnter, keys::kRight, keys::kEnter, keys::kEsc, keys::kF10});
    run_editor();
    std::vector<std::uint8_t> want = before;
    want[adj_offset(0, 0)] = 0;
    EXPECT_EQ(record_image(), want);
    EXPECT_EQ(speaker_.bells(), 2);  // each edit ends with a beep, stored or not
}

TEST_F(AdjInfoTest, EscThenNoKeepsEditsAndEscThenYesDropsThem) {
    const auto before = record_image();
    press({keys::kEnter});
    type("77\r");
    press({keys::kEsc});
    type("n");
    press({keys::kF10});
    run_editor();
    auto want = before;
    want[adj_offset(0, 0)] = 0x77;
    EXPECT_EQ(record_image(), want);

    // Edits answered with yes are gone, in memory and on disk, and the next entry shows
    // the record's values.
    fill_record();
    write_model_file();
    // The file was written anew because the F10 above had saved 0x77 to it.
    const auto file_before = read_model_file();
    press({keys::kEnter});
    type("11\r");
    press({keys::kEsc});
    type("y");
    // Makes the indices below count from here: Enter, 1, 1, Enter, Esc and y are reads 0 to 5.
    keys_.reads.clear();
    run_editor();
    press({keys::kEsc});
    type("y");
    run_editor();
    EXPECT_EQ(record_image(), before);
    EXPECT_EQ(read_model_file(), file_before);
    const KeyRead& again = keys_.reads.at(6);  // first read of the second entry
    EXPECT_EQ(again.at(13, 7).ch, hex_byte(FDATA.ADJ_Data[0][0])[0]);
    EXPECT_EQ(again.at(14, 7).ch, hex_byte(FDATA.ADJ_Data[0][0])[1]);
}

TEST_F(AdjInfoTest, LeavingPutsBackEveryCell) {
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "F10" : "Esc, Y");
        fill_screen();
        const auto before = g_screen.cells;
        // Opening a field and typing makes the editor draw more than its grids before it leaves.
        press({keys::kDown, keys::kEnter});
        type("3");
        press({keys::kEnter});
        if (save) {
            press({keys::kF10});
        } else {
            press({keys::kEsc});
            type("y");
        }
        run_editor();
        EXPECT_EQ(g_screen.cells, before);
    }
}

TEST_F(AdjInfoTest, TextCursorShowsOnlyWhileAFieldIsEdited) {
    press({keys::kRight, keys::kEnter});
    type("4");
    press({keys::kEnter, keys::kDown, keys::kF10});
    run_editor();
    // The reads receive Right, Enter, 4, Enter, Down and F10; the field is open only while waiting
    // for the third and fourth.
    const std::vector<bool> shown = {false, false, true, true, false, false};
    // Stops here on a wrong count, as the loop indexes both vectors.
    ASSERT_EQ(keys_.reads.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(keys_.reads[i].cursor_visible, shown[i]) << i;
    // While the field is edited its cells are white on red and the cursor stands in it.
    EXPECT_EQ(keys_.reads[2].at(18, 7).attr, 0x4F);
    EXPECT_EQ(keys_.reads[2].cursor_x, 18);
    EXPECT_EQ(keys_.reads[2].cursor_y, 7);
    EXPECT_FALSE(cursor_shown());
}
