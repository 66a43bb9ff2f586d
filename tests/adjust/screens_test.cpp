// The six bar screens as the technician sees them: layout, selection, leaving.
#include <string>
#include <vector>

#include "adjust/adjust.h"
#include "adjust/bars.h"
#include "adjust_fixture.h"

namespace {

// Puts each of six bar screens through the same three checks, with one table row holding the
// function that opens the screen, the Enters it needs first and the layout expected. A test queues
// its keys before it calls run, and a check attached to a key sees the screen as it stands before
// that key acts. What must hold after the screen has closed, such as the cleared area and the kept
// position, is checked once run returns.
struct ScreenCase {
    const char* name;
    void (*open)();
    int prompts;  // Enter presses that answer the screen's prompts before it opens
    int screen;
    int right, bottom;
    const char* title;
    int title_col;
    std::vector<const char*> items;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Spaces inside the quotes are part of the text compared. The bottom row follows the number of
// items n as 8 + 2n: 3 items end at row 14, 6 items at row 20.
const ScreenCase kScreens[] = {
    {"Geometry", fos_adj, 1, kGeometryScreen, 76, 20, "<< FOS  ADJUSTMENT >>", 43,
     {" H-POSI ", " H-SIZE ", " V-POSI ", " V-SIZE ", " S_PCC ", " TRAPEZOID "}},
    {"Balance", balance1_adj, 0, kBalanceScreen, 77, 20, "<< GEOMETRIC BALANCE ADJUSTMENT >>", 35,
     {" PIN BALANCE ", " PARALLELOGRAM ", " TOP CORNER ", " BOTTOM CORNER ", " H MOIRE ", " V MOIRE "}},
    {"Pwm", balance2_adj, 0, kPwmScreen, 77, 14, "<< CONTROL MCU PWM >>", 41,
     {" TILT ", " High Voltage ", " Hsize PWM "}},
    {"Drive", drive_adj, 1, kDriveScreen, 77, 16, "<< DRIVE ADJUSTMENT >>", 43,
     {" R-DRIVE ", " G-DRIVE ", " B-DRIVE ", " SUB CONTRAST "}},
    {"Bias", bias_adj, 1, kBiasScreen, 77, 18, "<< BIAS ADJUSTMENT >>", 43,
     {" R-BIAS ", " G-BIAS ", " B-BIAS ", " SUB BRIGHT ", " G2_ADJ"}},
    {"Luminance", luminance_adj, 0, kLuminanceScreen, 77, 14, "<< LUMINANCE ADJUSTMENT >>", 43,
     {" CONTRAST ", " BRIGHTNESS ", " ABL "}},
};

class Screen : public AdjustTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Call this once for each opening and ahead of its other keys, because the prompts come before
    // the bars.
    void answer_prompts() {
        for (int i = 0; i < GetParam().prompts; ++i) press(keys::kEnter);
    }
    int item_count() const { return static_cast<int>(GetParam().items.size()); }

    // Positions drawn in the selected attribute, by value and bar.
    std::vector<int> selected_positions() const {
        // The value cell decides whether an item counts as selected; both ends of its bar, columns
        // 42 and 71, must agree or the test fails. Comparing the result with a one-element vector
        // also rules out no selection and a second one.
        std::vector<int> out;
        for (int p = 0; p < item_count(); ++p) {
            const int row = bar_row(p);
            const bool value = attr_at(37, row) == kBarSelectedAttr;
            const bool bar = attr_at(42, row) == kBarSelectedAttr && attr_at(71, row) == kBarSelectedAttr;
            EXPECT_EQ(value, bar) << "value and bar of position " << p << " differ";
            if (value) out.push_back(p);
        }
        return out;
    }
};

TEST_P(Screen, DrawsBoxTitleAndItemsThenClearsTheAreaOnEsc) {
    const ScreenCase& c = GetParam();
    const int first = kFirstItem[c.screen];
    // Distinct values expose a row that shows another item's number: position 2 gets 30 and must
    // read " 30".
    for (int p = 0; p < item_count(); ++p) FDATA.SaveADJData[static_cast<std::size_t>(first + p)] = static_cast<std::uint8_t>(10 * (p + 1));
    answer_prompts();
    press(keys::kEsc, [&] {
        EXPECT_EQ(char_at(32, 5), 0xC9);
        EXPECT_EQ(char_at(c.right, 5), 0xBB);
        EXPECT_EQ(char_at(32, c.bottom), 0xC8);
        EXPECT_EQ(char_at(c.right, c.bottom), 0xBC);
        EXPECT_EQ(char_at(c.right + 1, 6), ' ') << "the box is too wide";
        EXPECT_EQ(attr_at(33, 6), 0x3F);
        const std::string title = c.title;
        EXPECT_EQ(row_text(5, c.title_col, c.title_col + static_cast<int>(title.size()) - 1), title);
        EXPECT_EQ(attr_at(c.title_col, 5), 0x1F);
        for (int p = 0; p < item_count(); ++p) {
            const int row = bar_row(p);
            const std::string name = c.items[static_cast<std::size_t>(p)];
            EXPECT_EQ(row_text(row - 1, 52, 52 + static_cast<int>(name.size()) - 1), name);
            EXPECT_EQ(attr_at(52, row - 1), 0x30);
            char value[16];
            std::snprintf(value, sizeof value, "%3d", 10 * (p + 1));
            EXPECT_EQ(row_text(row, 37, 39), value) << "position " << p;
        }
        EXPECT_EQ(selected_positions(), std::vector<int>{0});
        EXPECT_EQ(barno, c.screen);
    });
    run([&] { c.open(); });
    // An Esc that was never taken would leave the checks attached to it unrun.
    EXPECT_EQ(keys_.left(), 0u);
    // The same 47 columns by 16 rows are checked for every screen, whatever the size of its box.
    for (int y = 5; y <= 20; ++y) {
        EXPECT_EQ(row_text(y, 31, 77), std::string(47, ' ')) << "row " << y;
        EXPECT_EQ(attr_at(31, y) & 0x70, 0x70) << "row " << y;
        EXPECT_EQ(attr_at(77, y) & 0x70, 0x70) << "row " << y;
    }
    EXPECT_EQ(attr_at(30, 10), 0x07) << "the clear reached past column 31";
    EXPECT_EQ(current_window(), TextWindow{});
}

TEST_P(Screen, ExactlyOneItemIsSelectedAfterEveryMove) {
    const ScreenCase& c = GetParam();
    const int n = item_count();
    answer_prompts();
    // Up from the top wraps to the bottom, then Down twice wraps back and on: 0, n-1, 0, 1.
    const std::vector<int> expected = {n - 1, 0, 1, 0};
    const KeyCode moves[] = {keys::kUp, keys::kDown, keys::kDown, key_of_char('h')};
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        // i is copied because the check runs later, inside run, when the loop is over. The check
        // on key i sees the result of key i - 1: with six items, the second key finds position 5
        // selected.
        press(moves[i], [&, i] {
            if (i > 0) {
                EXPECT_EQ(selected_positions(), std::vector<int>{expected[i - 1]}) << "after move " << i;
            }
        });
    }
    // The last move, h, goes up from 1 to 0.
    press(keys::kEsc, [&] { EXPECT_EQ(selected_positions(), std::vector<int>{expected.back()}); });
    run([&] { c.open(); });
    EXPECT_EQ(adjport[static_cast<std::size_t>(c.screen)], 0);
    EXPECT_EQ(adjportold[static_cast<std::size_t>(c.screen)], 0);
}

TEST_P(Screen, ReopensOnTheItemLastSelected) {
    const ScreenCase& c = GetParam();
    answer_prompts();
    press({keys::kUp, keys::kEsc});
    answer_prompts();
    // With six items this expects position 5; a position lost between the openings would show as
    // 0.
    press(keys::kEsc, [&] { EXPECT_EQ(selected_positions(), std::vector<int>{item_count() - 1}); });
    run([&] {
        c.open();
        c.open();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, Screen, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
