// The program from its first step: the main screen, the menus built at start-up, the exit.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "model/files.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "support/scratch_dir.h"

namespace {

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Every cell of column 79 is still the space in 0x07 of the first clear.
::testing::AssertionResult column_79_untouched() {
    for (int y = 0; y < screen_geom::kRows; ++y)
        if (char_at(79, y) != ' ' || attr_at(79, y) != 0x07)
            return ::testing::AssertionFailure() << "column 79 drawn on row " << y;
    return ::testing::AssertionSuccess();
}

// The program starts in a working directory of its own whose work file names model CM752;
// its model file is missing, so start-up shows a one-second message and goes on.
class MainTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        scratch_.emplace("iicadj-shell");
        std::ofstream("MNT.WRK") << "CM752";
    }
    void TearDown() override {
        scratch_.reset();
        ShellTest::TearDown();
    }
    std::optional<ScratchDir> scratch_;
};

}  // namespace

TEST_F(MainTest, StartupDrawsTheMainScreenAndQuitEndsWithStatusOne) {
    then([] {
        // Title bar: shades in 0x71, the title and the model name in 0x75.
        const std::string shades_left = repeat('\xB2', 6) + repeat('\xB1', 6) + repeat('\xB0', 5);
        const std::string shades_right = repeat('\xB0', 5) + repeat('\xB1', 6) + repeat('\xB2', 7);
        EXPECT_EQ(row_text(0, 0, 16), shades_left);
        EXPECT_EQ(row_text(0, 17, 60), "<< IIC ADJUSTMENT  PROGRAM :       CM752  >>");
        EXPECT_EQ(row_text(0, 61, 78), shades_right);
        for (int x = 0; x <= 78; ++x)
            EXPECT_EQ(attr_at(x, 0), (x >= 17 && x <= 60) ? 0x75 : 0x71) << "title column " << x;

        // Menu bar box and its items; item 0 highlighted.
        EXPECT_EQ(char_at(0, 1), 0xC9);
        EXPECT_EQ(char_at(78, 3), 0xBC);
        std::string bar = "\xBA" + repeat(' ', 77) + "\xBA";
        const char* items[] = {" DIST. ADJ ", " COLOR ADJ ", "  COMMAND  ", "   EDIT    ", "  EEPROM   ", "   QUIT    "};
        for (int i = 0; i < 6; ++i) bar.replace(static_cast<std::size_t>(13 * i + 2), 11, items[i]);
        EXPECT_EQ(row_text(2, 0, 78), bar);
        for (int x = 0; x <= 78; ++x)
            EXPECT_EQ(attr_at(x, 2), (x >= 2 && x <= 12) ? 0xAF : 0x1F) << "bar column " << x;

        // Work area: the blue box on light grey, empty inside.
        EXPECT_EQ(char_at(0, 4), 0xC9);
        EXPECT_EQ(char_at(78, 21), 0xBC);
        EXPECT_EQ(attr_at(0, 4), 0x71);
        EXPECT_TRUE(blank_in(1, 5, 77, 20, 0x71));

        // Help box with the menu bar's help line.
        EXPECT_EQ(char_at(0, 22), 0xC9);
        EXPECT_EQ(attr_at(0, 22), 0x1B);
        EXPECT_EQ(attr_at(1, 23), 0x1B);
        EXPECT_EQ(row_text(23, 4, 14), "MENU Move :");
        EXPECT_EQ(row_text(23, 70, 74), "Enter");

        EXPECT_TRUE(column_79_untouched());
        EXPECT_FALSE(cursor_shown());
    });
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
    EXPECT_TRUE(blank_in(0, 0, 79, 24, 0x0F));
    EXPECT_EQ(g_screen.cursor_x, 0);
    EXPECT_EQ(g_screen.cursor_y, 0);
    EXPECT_EQ(g_screen.cursor_start, 8);
    EXPECT_EQ(g_screen.cursor_end, 9);
}

TEST_F(MainTest, RefusedVideoModeEndsBeforeAnythingIsDrawn) {
    g_screen.video_mode = 1;
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
    EXPECT_TRUE(blank_in(0, 0, 79, 24, 0x07));
}

TEST_F(MainTest, EveryPullDownOpensWhereItsGeometrySaysAndClosesLeavingNoTrace) {
    struct Geometry {
        int no, left, top, right, bottom;
        std::size_t save_bytes;
        const char* first_item;
    };
    static constexpr std::array<Geometry, 6> kMenus{{
        {1, 1, 3, 13, 7, 130, " FOS.  ADJ "},
        {2, 14, 3, 26, 7, 130, " DRIVE ADJ "},
        {3, 27, 3, 40, 9, 196, "PRESET START"},
        {4, 40, 3, 53, 7, 140, " MODEL SEL. "},
        {5, 52, 3, 65, 9, 196, " ALL  CLEAR "},
        {6, 67, 3, 76, 5, 60, "  QUIT  "},
    }};
    auto main_screen = std::make_shared<CellScreen>();
    then([main_screen] {
        *main_screen = g_screen;
        EXPECT_EQ(frame[0].p.size() * 2, 208u);  // the bar's save area exists but is never used
    });
    for (const Geometry& g : kMenus) {
        press({keys::kEnter});
        then([g] {
            SCOPED_TRACE(g.first_item);
            const menu_frame& m = frame[static_cast<std::size_t>(g.no)];
            EXPECT_EQ(m.p.size() * 2, g.save_bytes);
            EXPECT_EQ(m.active, 1);
            EXPECT_EQ(char_at(g.left, g.top), 0xC9);
            EXPECT_EQ(char_at(g.right, g.top), 0xBB);
            EXPECT_EQ(char_at(g.left, g.bottom), 0xC8);
            EXPECT_EQ(char_at(g.right, g.bottom), 0xBC);
            EXPECT_EQ(char_at(g.left, g.top + 1), 0xBA);
            EXPECT_EQ(char_at(g.left + 1, g.top), 0xCD);
            const int len = static_cast<int>(std::strlen(g.first_item));
            EXPECT_EQ(row_text(g.top + 1, g.left + 1, g.left + len), g.first_item);
            EXPECT_EQ(attr_at(g.left + 1, g.top + 1), 0xDF);
            EXPECT_EQ(attr_at(g.left + 1, g.top + 2), 0x1F);
            EXPECT_EQ(row_text(23, 66, 71), "Quit :");  // help line 11
            // While a pull-down menu is open the bar shows no highlighted item.
            for (int x = 2; x <= 77; ++x) ASSERT_EQ(attr_at(x, 2), 0x1F) << "bar column " << x;
            EXPECT_TRUE(column_79_untouched());
        });
        press({keys::kEsc});
        then([main_screen, g] {
            SCOPED_TRACE(g.first_item);
            // Everything but the bar's highlight is as before the menu opened, work area included.
            for (int y = 0; y < screen_geom::kRows; ++y) {
                if (y == 2) continue;
                for (int x = 0; x < screen_geom::kCols; ++x)
                    ASSERT_EQ(cell_at(x, y), main_screen->cells[static_cast<std::size_t>(y * 80 + x)])
                        << "cell (" << x << "," << y << ")";
            }
            EXPECT_EQ(frame[static_cast<std::size_t>(g.no)].active, 0);
            EXPECT_EQ(attr_at(13 * (g.no - 1) + 2, 2), 0xAF);
        });
        press({keys::kRight});
    }
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
}

TEST_F(MainTest, MenuBarKeysMoveTheHighlightAndWrap) {
    struct Step {
        KeyCode key;
        int expect;
    };
    static constexpr std::array<Step, 9> kSteps{{
        {keys::kLeft, 5},   // wraps from the first item to the last
        {keys::kRight, 0},  // and back
        {keys::kRight, 1},
        {keys::kSpace, 2},
        {keys::kUp, 2},     // Up, Down, Esc and letters that are no hotkey change nothing
        {keys::kDown, 2},
        {keys::kEsc, 2},
        {0x1E61, 2},        // 'a'
        {keys::kLeft, 1},
    }};
    for (const Step& s : kSteps) {
        press({s.key});
        then([s] {
            EXPECT_EQ(Marrow_choice, s.expect);
            EXPECT_EQ(OMarrow_choice, s.expect);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(attr_at(13 * i + 2, 2), i == s.expect ? 0xAF : 0x1F) << "bar item " << i;
        });
    }
    press(keys::kSpace, 5);  // 1 + 5 wraps over six items to 0
    then([] { EXPECT_EQ(Marrow_choice, 0); });
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
}

TEST_F(MainTest, BarHotkeysOpenByPositionInEitherCaseAndLeaveTheCurrentItem) {
    struct Hotkey {
        char letter;
        int opens;  // menu number
    };
    static constexpr std::array<Hotkey, 7> kHotkeys{{
        {'d', 1}, {'C', 2}, {'e', 3}, {'E', 3}, {'q', 4}, {'Q', 4}, {'c', 2},
    }};
    press({keys::kRight});  // current bar item 1
    for (const Hotkey& h : kHotkeys) {
        type(std::string(1, h.letter));
        then([h] {
            SCOPED_TRACE(h.letter);
            EXPECT_EQ(frame[static_cast<std::size_t>(h.opens)].active, 1);
            EXPECT_EQ(Marrow_choice, 1);
            EXPECT_EQ(attr_at(15, 2), 0x1F);  // no bar item stays highlighted
        });
        press({keys::kEsc});
        then([] { EXPECT_EQ(attr_at(15, 2), 0xAF); });
    }
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
}

TEST_F(MainTest, LeftAndRightInAPullDownOpenTheNeighbourAtOnce) {
    press({keys::kEnter, keys::kDown, keys::kLeft});
    then([] {
        // From DIST. ADJ (item 0) Left wraps to QUIT, opened on its first item without a key.
        EXPECT_EQ(subcall, 1);
        EXPECT_EQ(Marrow_choice, 5);
        EXPECT_EQ(frame[1].active, 0);
        EXPECT_EQ(frame[6].active, 1);
        EXPECT_EQ(arrow_choice, 0);
        EXPECT_EQ(attr_at(68, 4), 0xDF);
        EXPECT_EQ(attr_at(67 - 13, 2), 0x1F);
        EXPECT_EQ(attr_at(67, 2), 0x1F);
        // The DIST. ADJ menu's cells are back.
        EXPECT_EQ(cell_at(1, 5), (Cell{' ', 0x71}));
        EXPECT_EQ(cell_at(1, 3), (Cell{0xCD, 0x1F}));
    });
    press({keys::kRight});
    then([] {
        EXPECT_EQ(Marrow_choice, 0);
        EXPECT_EQ(frame[1].active, 1);
        EXPECT_EQ(attr_at(2, 4), 0xDF);  // opens on item 0 again
    });
    press({keys::kEsc});
    then([] {
        EXPECT_EQ(subcall, 0);
        EXPECT_EQ(attr_at(2, 2), 0xAF);
    });
    // A bar hotkey leaves the current item: Right from EDIT's menu steps from DIST. ADJ.
    type("q");
    press({keys::kRight});
    then([] {
        EXPECT_EQ(Marrow_choice, 1);
        EXPECT_EQ(frame[2].active, 1);
    });
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
}

TEST_F(MainTest, PullDownKeysWrapAndHotkeysPastTheItemsRunNothing) {
    press({keys::kEnter, keys::kUp});
    then([] {
        EXPECT_EQ(arrow_choice, 2);  // Up on the first item wraps to the last
        EXPECT_EQ(attr_at(2, 6), 0xDF);
        EXPECT_EQ(attr_at(2, 4), 0x1F);
    });
    press({keys::kDown});
    then([] { EXPECT_EQ(arrow_choice, 0); });
    press({keys::kSpace, keys::kSpace});
    then([] { EXPECT_EQ(arrow_choice, 2); });
    type("a");  // position 4 of "ftba": no item, nothing runs
    then([] {
        EXPECT_EQ(frame[1].active, 1);
        EXPECT_EQ(attr_at(2, 6), 0xDF);  // the redrawn menu keeps its current item
    });
    // EDIT: letters r, c, e and a show help 3 and run nothing; the menu comes back with help 11.
    press({keys::kEsc});
    type("q");
    for (char letter : std::string("rcEa")) {
        type(std::string(1, letter));
        then([letter] {
            SCOPED_TRACE(letter);
            EXPECT_EQ(frame[4].active, 1);
            EXPECT_EQ(row_text(23, 66, 71), "Quit :");
            EXPECT_EQ(attr_at(41, 4), 0xDF);
        });
    }
    quit();
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
}

TEST_F(MainTest, ExitDialogIgnoresOtherKeysAndEscClearsItsArea) {
    press({keys::kLeft, keys::kEnter, keys::kEnter});
    then([] {
        // Help line 12 replaced help line 9.
        EXPECT_EQ(row_text(23, 2, 77), "  Exit : 'Y' key" + repeat(' ', 39) + "Quit :  Esc key" + repeat(' ', 6));
        EXPECT_EQ(char_at(17, 11), 0xC9);
        EXPECT_EQ(char_at(63, 19), 0xBC);
        EXPECT_EQ(attr_at(17, 11), 0x1F);
        EXPECT_EQ(row_text(11, 31, 51), "<< EXIT ADJUSTMENT >>");
        EXPECT_EQ(attr_at(31, 11), 0x9B);
        EXPECT_EQ(char_at(20, 13), 0xC9);
        EXPECT_EQ(attr_at(20, 13), 0x7F);
        EXPECT_EQ(row_text(14, 25, 56), "Do you want to Exit Adjustment ?");
        EXPECT_EQ(attr_at(25, 14), 0x70);
        EXPECT_EQ(attr_at(24, 14), 0x7F);
        EXPECT_EQ(row_text(17, 25, 52), "'Y' Key : Exit Adjustment !!");
        EXPECT_EQ(attr_at(25, 17), 0x1F);
        EXPECT_EQ(char_at(79, 11), ' ');
    });
    type("Nx ");
    // Alt+2 and Alt+Y are extended keys: Alt+2's scan code 0x79 is no 'y' to answer with.
    press({keys::kEnter, keys::kF1, 0x7900, 0x1500});
    then([] { EXPECT_EQ(row_text(11, 31, 51), "<< EXIT ADJUSTMENT >>"); });
    press({keys::kEsc});
    then([] {
        EXPECT_TRUE(blank_in(16, 5, 63, 20, 0x7F));
        EXPECT_EQ(frame[6].active, 1);  // back in the QUIT pull-down menu
        EXPECT_EQ(attr_at(68, 4), 0xDF);
        EXPECT_EQ(attr_at(15, 5), 0x71);
        EXPECT_EQ(attr_at(64, 20), 0x71);
    });
    press({keys::kEnter});
    type("y");
    EXPECT_EQ(run([] { iicadj_main(); }), 1);
    EXPECT_EQ(keys_.left(), 0u);  // it was the last 'y' that ended it
}

TEST_F(ShellTest, TitleBarShowsTheModelNameRightAlignedOrWhole) {
    struct Case {
        const char* name;
        const char* row;  // columns 45-66
    };
    static constexpr std::array<Case, 3> kCases{{
        {"", "              >>\xB0\xB0\xB0\xB0\xB0\xB1"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL  >>\xB0\xB0\xB0\xB0\xB0\xB1"},
        {"LONG-NAME-OF-MODEL-22", "LONG-NAME-OF-MODEL-22\xB1"},
    }};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::strcpy(workname, c.name);
        MDrawBorder();
        EXPECT_EQ(row_text(0, 45, 66), c.row);
    }
}
