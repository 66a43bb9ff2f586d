/*
 * Checks the table frame that Text_Tag draws and the background change that change_attr makes,
 * both by reading back cells of the shared screen. The tests that compare whole rows first flood
 * the screen with dots, so cells left alone can be told from drawn ones. glyph then turns line
 * characters into letters and drawn joins them into a row, which keeps the expected pictures
 * readable in the source. column_offset is checked by its numbers alone.
 */
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editors/editors.h"
#include "support/harness.h"

namespace {
// Untouched cells show as '.', the box characters as these letters.
char glyph(std::uint8_t ch) {
    switch (ch) {
        case 0xDA: return 'r';  // top-left
        case 0xC2: return 'T';  // top joint
        case 0xBF: return '7';  // top-right
        case 0xC3: return '[';  // left joint
        case 0xC5: return '+';  // cross
        case 0xB4: return ']';  // right joint
        case 0xC0: return 'L';  // bottom-left
        case 0xC1: return 'W';  // bottom joint
        case 0xD9: return 'J';  // bottom-right
        case 0xC4: return '-';
        case 0xB3: return '|';
        default: return static_cast<char>(ch);
    }
}

// Both ends are included, so 0 to 18 gives 19 characters; an expected row must have that length or
// the comparison fails.
std::string drawn(int y, int from, int to) {
    std::string s;
    for (int x = from; x <= to; ++x) s.push_back(glyph(char_at(x, y)));
    return s;
}

void fill_dots() {
    for (Cell& c : g_screen.cells) c = Cell{'.', 0x07};
}
}  // namespace

class GridTest : public SystemTest {};

TEST_F(GridTest, TwoColumnsTwoBandsRowByRow) {
    fill_dots();
    const std::array<std::int16_t, 2> xs = {8, 4};
    const std::array<std::int16_t, 2> ys = {1, 3};
    set_attr(0x1A);
    // The arguments are the corner, the counts of columns and bands, then the inner widths and
    // heights. The right edge falls at 2 + 1 + 8 + 1 + 4 = 16 and the bottom at 4 + 1 + 1 + 1 + 3
    // = 10.
    Text_Tag(2, 4, 2, 2, xs.data(), ys.data());
    const std::vector<std::string> expected = {
        "..r--------T----7..",  // row 4
        "..|........|....|..",  // row 5
        "..[--------+----]..",  // row 6
        "..|........|....|..",  // rows 7 to 9
        "..|........|....|..",
        "..|........|....|..",
        "..L--------W----J..",  // row 10
        "...................",  // row 11: nothing
    };
    for (int i = 0; i < static_cast<int>(expected.size()); ++i)
        EXPECT_EQ(drawn(4 + i, 0, 18), expected[static_cast<std::size_t>(i)]) << "row " << 4 + i;
    // Every character written in the current attribute, nothing else recoloured.
    EXPECT_EQ(attr_at(2, 4), 0x1A);
    EXPECT_EQ(attr_at(16, 10), 0x1A);
    // Column 11 is the inner divider, which must take the current attribute too, while column 5
    // lies inside a cell and keeps 0x07.
    EXPECT_EQ(attr_at(11, 7), 0x1A);
    EXPECT_EQ(attr_at(5, 7), 0x07);
    EXPECT_EQ(row_text(3, 0, 79), std::string(80, '.'));
}

TEST_F(GridTest, BandOfHeightZeroClosesRightAfterThePreviousLine) {
    fill_dots();
    const std::array<std::int16_t, 1> xs = {3};
    const std::array<std::int16_t, 2> ys = {0, 1};
    Text_Tag(0, 0, 1, 2, xs.data(), ys.data());
    EXPECT_EQ(drawn(0, 0, 5), "r---7.");
    EXPECT_EQ(drawn(1, 0, 5), "[---].");
    EXPECT_EQ(drawn(2, 0, 5), "|...|.");
    EXPECT_EQ(drawn(3, 0, 5), "L---J.");
    EXPECT_EQ(drawn(4, 0, 5), "......");
}

TEST_F(GridTest, ColumnOffsetsFollowTheWidths) {
    const std::array<std::int16_t, 4> xs = {8, 4, 4, 0};
    const std::array<int, 5> expected = {1, 10, 15, 20, 21};
    // Each step adds a width plus one for the divider: 1, then 1 + 8 + 1 = 10, then 10 + 4 + 1 =
    // 15. The zero width still costs its divider, so the last offset is 21, not 20.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(column_offset(k, xs.data()), expected[static_cast<std::size_t>(k)]);
}

TEST_F(GridTest, ChangeAttrReplacesOnlyTheBackgroundNibble) {
    struct Case {
        std::uint8_t before, attr, after;
    };
    const Case cases[] = {
        {0x1F, 0x20, 0x2F},
        {0x2F, 0x10, 0x1F},
        {0x1F, 0xA5, 0xAF},  // blink and background come from attr, its low nibble is ignored
        {0x8E, 0x40, 0x4E},
    };
    for (const Case& c : cases) {
        put_cell(10, 3, 'Q', c.before);
        change_attr(10, 3, 1, c.attr);
        EXPECT_EQ(attr_at(10, 3), c.after) << std::hex << int(c.before) << " with " << int(c.attr);
        EXPECT_EQ(char_at(10, 3), 'Q');
    }
}

TEST_F(GridTest, ChangeAttrTouchesExactlyItsRun) {
    for (Cell& c : g_screen.cells) c = Cell{'x', 0x1F};
    // The run covers columns 5, 6 and 7, so 4 and 8 are the nearest cells that must stay as they
    // were.
    change_attr(5, 2, 3, 0x40);
    EXPECT_EQ(attr_at(4, 2), 0x1F);
    EXPECT_EQ(attr_at(5, 2), 0x4F);
    EXPECT_EQ(attr_at(7, 2), 0x4F);
    EXPECT_EQ(attr_at(8, 2), 0x1F);
    // A run past the right edge stops there instead of spilling into the next row.
    change_attr(78, 2, 5, 0x20);
    EXPECT_EQ(attr_at(79, 2), 0x2F);
    EXPECT_EQ(attr_at(0, 3), 0x1F);
}
