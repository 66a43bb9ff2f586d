// One pull-down menu driven directly, as the main loop drives it around a command.
#include "shell_fixture.h"

namespace {
constexpr const char* kItems[] = {" ONE ", " TWO ", " SIX "};
// Frame (10,3)-(16,7); items at column 11, rows 4-6.
void make_menu() { MakeMenu(1, kItems, "ab", 3, 10, 3, 1); }

void paint_under_menu() {
    for (int y = 3; y <= 7; ++y)
        for (int x = 10; x <= 16; ++x) put_cell(x, y, static_cast<std::uint8_t>('a' + x - 10), static_cast<std::uint8_t>(0x20 + y));
}
}  // namespace

TEST_F(ShellTest, EnterMarksTheChoiceAndTheRedrawKeepsItWithoutANewSave) {
    make_menu();
    paint_under_menu();
    const auto before = g_screen.cells;
    press({keys::kDown, keys::kEnter});
    int r = 0;
    run([&] { r = pulldown(1); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(attr_at(11, 5), 0x5F);  // chosen by Enter, shown while the command runs
    EXPECT_EQ(attr_at(11, 4), 0x1F);

    // The command draws over the menu; the next pulldown draws the menu again over it.
    put_cell(12, 5, '#', 0x4F);
    put_cell(30, 12, '#', 0x4F);
    then([] {
        EXPECT_EQ(attr_at(11, 5), 0xDF);  // same item current
        EXPECT_EQ(char_at(12, 5), 'T');
        EXPECT_EQ(row_text(23, 66, 71), "Quit :");
    });
    press({keys::kEsc});
    run([&] { r = pulldown(1); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(subcall, 0);
    RestoreVideo(1);
    // The cells as they were when the menu first opened, not as the command left them.
    for (int y = 3; y <= 7; ++y)
        for (int x = 10; x <= 16; ++x)
            EXPECT_EQ(cell_at(x, y), before[static_cast<std::size_t>(y * 80 + x)]) << x << "," << y;
    EXPECT_EQ(char_at(30, 12), '#');
    EXPECT_EQ(frame[1].active, 0);
}

TEST_F(ShellTest, HotkeyReturnsItsPositionWithNoItemHighlighted) {
    make_menu();
    struct Case {
        char key;
        int result;
    };
    for (Case c : {Case{'b', 1}, Case{'B', 1}, Case{'a', 0}}) {
        SCOPED_TRACE(c.key);
        arrow_choice = 2;
        type(std::string(1, c.key));
        int r = -5;
        run([&] { r = pulldown(1); });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(arrow_choice, 2);
        for (int row = 4; row <= 6; ++row) EXPECT_EQ(attr_at(11, row), 0x1F) << row;
    }
}
