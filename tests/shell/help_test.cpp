// The help line on row 23.
#include <array>
#include <string>
#include <vector>

#include "shell/help.h"
#include "shell_fixture.h"

namespace {

struct Piece {
    int col;
    const char* text;
};
struct Line {
    int number;
    std::vector<Piece> labels;  // yellow
    std::vector<Piece> keys;    // light green, written after the labels
};

const std::vector<Line>& help_lines() {
    static const std::vector<Line> lines{
        {1, {{4, "Adjust : "}, {35, "Save : "}, {66, "Quit : "}}, {{13, "<-.-> Key"}, {42, "Enter"}, {73, "Esc"}}},
        {2, {{4, "Adjust : "}, {27, "Select : "}, {50, "Save : "}, {67, "Quit : "}},
         {{13, "<-.-> Key"}, {36, "Up & Down"}, {57, "Enter"}, {74, "Esc"}}},
        {3, {{7, "Run : "}, {53, "Quit : "}}, {{13, "Y  Key "}, {60, "Esc or N key "}}},
        {4, {{7, "Next Menu : "}, {55, "Quit : "}}, {{19, "Arrow or Space"}, {62, "Esc key "}}},
        {7, {{3, "Don't save & Exit : "}, {33, "Edit : "}, {54, "Save & Exit : "}},
         {{22, " ESC key"}, {40, "Enter key"}, {68, "F10 key"}}},
        // EDID INFO's line: line 7 with F2, the decoded view, among the keys.
        {14, {{3, "Don't save & Exit : "}, {29, "Edit : "}, {44, "Decode : "}, {58, "Save & Exit : "}},
         {{23, "ESC"}, {36, "Enter"}, {53, "F2"}, {72, "F10"}}},
        {9, {{4, "Select : "}, {35, "Action : "}, {60, "Quit : "}}, {{13, "<-.-> Key"}, {44, "Enter"}, {67, "Esc"}}},
        {10, {{4, "MENU Move :"}, {56, "MENU Select :"}}, {{17, "Arrow or Space"}, {70, "Enter"}}},
        {11, {{4, "MENU Move :"}, {37, "MENU Select :"}, {66, "Quit :"}},
         {{16, "Arrow or Space"}, {51, "Enter"}, {72, "Esc"}}},
        {12, {{4, "Exit : "}, {57, "Quit : "}}, {{11, "'Y' key"}, {64, " Esc key"}}},
        {13, {{4, "Select : "}, {55, "Cancel : "}}, {{13, "Arrow key"}, {64, " ESC key"}}},
    };
    return lines;
}

// Row 23 as the technician should see it: cyan spaces (with the foreground that was
// current) and the texts painted over them in order.
std::array<Cell, 80> expected_row(const Line& line, std::uint8_t fg_before) {
    std::array<Cell, 80> row{};
    for (int x = 0; x < 80; ++x) row[static_cast<std::size_t>(x)] = cell_at(x, 23);
    for (int x = 2; x <= 77; ++x) row[static_cast<std::size_t>(x)] = Cell{' ', static_cast<std::uint8_t>(0x30 | fg_before)};
    auto paint = [&](const std::vector<Piece>& pieces, std::uint8_t attr) {
        for (const Piece& p : pieces)
            for (int i = 0; p.text[i] != '\0'; ++i)
                row[static_cast<std::size_t>(p.col + i)] = Cell{static_cast<std::uint8_t>(p.text[i]), attr};
    };
    paint(line.labels, 0x3E);
    paint(line.keys, 0x3A);
    return row;
}

// The help box as the main screen draws it, with marks in the cells the line must not touch.
void draw_marked_help_box() {
    for (int x = 0; x < 80; ++x) put_cell(x, 23, 'x', 0x1B);
    put_cell(0, 23, 0xBA, 0x1B);
    put_cell(1, 23, ' ', 0x1B);
    put_cell(78, 23, 0xBA, 0x1B);
    put_cell(79, 23, ' ', 0x07);
}

}  // namespace

TEST_F(ShellTest, EveryHelpLineHasItsTextsColumnsAndColours) {
    for (const Line& line : help_lines()) {
        SCOPED_TRACE(line.number);
        draw_marked_help_box();
        set_attr(0x1B);
        const auto want = expected_row(line, 0x0B);
        gethelp(static_cast<std::int16_t>(line.number));
        for (int x = 0; x < 80; ++x) ASSERT_EQ(cell_at(x, 23), want[static_cast<std::size_t>(x)]) << "column " << x;
        EXPECT_EQ(current_window(), TextWindow{});
        EXPECT_EQ(current_attr(), 0x3A);
        const Piece& last = line.keys.back();
        EXPECT_EQ(g_screen.cursor_x, last.col + static_cast<int>(std::string(last.text).size()));
        EXPECT_EQ(g_screen.cursor_y, 23);
        // Nothing lands past column 76, even "Esc" of line 2 at 74-76.
        for (int x = 77; x <= 79; ++x) EXPECT_EQ(char_at(x, 23), want[static_cast<std::size_t>(x)].ch);
    }
}

TEST_F(ShellTest, UnknownHelpNumberLeavesTheStripClearedInTheForegroundThatWasCurrent) {
    for (int number : {0, 5, 6, 8, 15, -1, 300}) {
        SCOPED_TRACE(number);
        draw_marked_help_box();
        set_attr(0x9E);  // blink bit and background go, foreground stays
        gethelp(static_cast<std::int16_t>(number));
        EXPECT_TRUE(blank_in(2, 23, 77, 23, 0xBE));
        EXPECT_EQ(cell_at(0, 23), (Cell{0xBA, 0x1B}));
        EXPECT_EQ(cell_at(1, 23), (Cell{' ', 0x1B}));
        EXPECT_EQ(cell_at(78, 23), (Cell{0xBA, 0x1B}));
        EXPECT_EQ(cell_at(79, 23), (Cell{' ', 0x07}));
        EXPECT_EQ(current_window(), TextWindow{});
    }
}

TEST_F(ShellTest, ASecondHelpLineReplacesTheFirst) {
    draw_marked_help_box();
    set_attr(0x1B);
    gethelp(3);
    gethelp(13);
    const auto want = expected_row(help_lines().back(), 0x0A);  // foreground left by line 3
    for (int x = 0; x < 80; ++x) ASSERT_EQ(cell_at(x, 23), want[static_cast<std::size_t>(x)]) << "column " << x;
}
