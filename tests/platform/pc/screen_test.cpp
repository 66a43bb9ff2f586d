#include <gtest/gtest.h>

#include "shell/screen/textscreen.h"
#include "support/harness.h"

class ScreenTest : public SystemTest {};

TEST_F(ScreenTest, ForegroundAndBackgroundRules) {
    set_attr(0x9F);
    set_foreground(4);  // clears the blink bit
    EXPECT_EQ(current_attr(), 0x14);
    set_attr(0x9F);
    set_background(2);  // keeps the blink bit
    EXPECT_EQ(current_attr(), 0xAF);
    set_attr(0x00);
    set_foreground(0x8F);
    EXPECT_EQ(current_attr(), 0x8F);
}

TEST_F(ScreenTest, RefusedWindowChangesNothing) {
    ASSERT_TRUE(set_window(3, 24, 78, 24));
    const TextWindow before = current_window();
    EXPECT_FALSE(set_window(0, 1, 10, 10));
    EXPECT_FALSE(set_window(1, 1, 81, 25));
    EXPECT_FALSE(set_window(10, 5, 9, 5));
    EXPECT_FALSE(set_window(1, 6, 10, 5));
    EXPECT_FALSE(set_window(1, 1, 80, 26));
    EXPECT_EQ(current_window(), before);
}

TEST_F(ScreenTest, TextWrapsAtRightEdgeAndScrollsAtBottomRight) {
    set_attr(0x1F);
    GotoXY(79, 0);
    put_text("ab");
    EXPECT_EQ(char_at(79, 0), 'a');
    EXPECT_EQ(char_at(0, 1), 'b');

    put_cell(5, 1, 'Q', 0x4F);
    set_attr(0x2A);
    GotoXY(79, 24);
    put_char('Z');
    // The whole screen moved up one row; the new bottom row is cleared in the current attribute.
    EXPECT_EQ(char_at(79, 23), 'Z');
    EXPECT_EQ(char_at(5, 0), 'Q');
    EXPECT_EQ(char_at(0, 24), ' ');
    EXPECT_EQ(attr_at(0, 24), 0x2A);
    EXPECT_EQ(g_screen.cursor_x, 0);
    EXPECT_EQ(g_screen.cursor_y, 24);
}

TEST_F(ScreenTest, BellWritesNothing) {
    GotoXY(10, 10);
    put_text("A\aB");
    EXPECT_EQ(row_text(10, 10, 12), "AB ");
    EXPECT_EQ(speaker_.bells(), 1);
}

TEST_F(ScreenTest, StandardOutputKeepsCellAttributes) {
    box(1, 7, 3, 5, 72, 20);
    GotoXY(5, 6);
    set_attr(0x4F);
    stdout_text("000  :");
    EXPECT_EQ(row_text(6, 5, 10), "000  :");
    EXPECT_EQ(attr_at(5, 6), 0x71);
}

TEST_F(ScreenTest, BoxCornersEdgesAndAttribute) {
    box(15, 1, 0, 1, 1, 2);  // right = left + 1, bottom = top + 1: corners only
    EXPECT_EQ(char_at(0, 1), 0xC9);
    EXPECT_EQ(char_at(1, 1), 0xBB);
    EXPECT_EQ(char_at(0, 2), 0xC8);
    EXPECT_EQ(char_at(1, 2), 0xBC);
    EXPECT_EQ(current_attr(), 0x1F);
    put_text("x");  // text after a box takes its colours
    EXPECT_EQ(attr_at(2, 2), 0x1F);
}

TEST_F(ScreenTest, SaveAndRestoreRoundTrip) {
    for (int i = 0; i < 2000; ++i) g_screen.cells[static_cast<size_t>(i)] = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3)};
    const auto before = g_screen.cells;
    SaveBuffer buf;
    save(3, 5, 77, 25, buf);
    box(1, 7, 0, 0, 79, 24);
    restore(3, 5, 77, 25, buf);
    for (int y = 4; y <= 24; ++y)
        for (int x = 2; x <= 76; ++x)
            ASSERT_EQ(cell_at(x, y), before[static_cast<size_t>(y * 80 + x)]) << x << "," << y;
    EXPECT_TRUE(buf.empty());
}

TEST_F(ScreenTest, MkeycheckUpperCasesAndSplitsExtendedKeys) {
    keys({key_of_char('y'), keys::kShiftF6});
    EXPECT_EQ(mkeycheck(), 'Y');
    EXPECT_EQ(kbdvalin, 'y');
    EXPECT_EQ(mkeycheck(), 0);
    EXPECT_EQ(mkeycheck(), 0x59);  // Shift+F6's scan code reads as 'Y'
    // A scan code is no letter: Alt+2 (0x79), Alt+F4 (0x6B) and Ctrl+Left (0x73) stay as they
    // are, not 'Y', Left ('K') and Del ('S').
    for (KeyCode k : {KeyCode{0x7900}, KeyCode{0x6B00}, KeyCode{0x7300}}) {
        keys({k, key_of_char('k')});
        EXPECT_EQ(mkeycheck(), 0);
        EXPECT_EQ(mkeycheck(), k >> 8);
        EXPECT_EQ(kbdvalup, k >> 8);
        EXPECT_EQ(mkeycheck(), 'K');  // a letter after it is upper-cased as ever
    }
}

// A character beyond ASCII, or an extended key's scan code above 0x7F, is never folded into
// the ASCII range, where it would act as Enter, Esc, 'Y' or a digit.
TEST_F(ScreenTest, MkeycheckNeverFoldsHighBytesIntoAscii) {
    for (int b = 0x80; b <= 0xFF; ++b) keys({static_cast<KeyCode>(b)});
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(mkeycheck(), b);
        EXPECT_EQ(kbdvalin, b);
        EXPECT_EQ(kbdvalup, b);
    }
    keys({0x8D00});  // Ctrl+Up: 0, then 0x8D
    EXPECT_EQ(mkeycheck(), 0);
    EXPECT_EQ(mkeycheck(), 0x8D);
}

TEST_F(ScreenTest, RefusedVideoModeEndsWithStatusOne) {
    for (int mode : {2, 3, 7}) {
        g_screen.video_mode = mode;
        EXPECT_EQ(run([] { SetSegment(); }), std::nullopt);
    }
    g_screen.video_mode = 1;
    EXPECT_EQ(run([] { SetSegment(); }), 1);
}
