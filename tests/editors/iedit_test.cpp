/*
 * Drives the numeric field editor Iedit with scripted keys and checks its return code, the stored
 * number and the screen. Each test queues a whole script before the editor starts; the fixture
 * then hands a key over only when the editor blocks, so keys_.reads[n] is the screen after n keys
 * have been handled. The script has to end with the key that closes the edit, Enter or Esc,
 * because the edit helper insists that no key is left over.
 */
#include <cstdint>
#include <string_view>

#include "editors/editors.h"
#include "editor_fixture.h"
#include "platform/pc/keyboard.h"

namespace {
constexpr int kX = 20, kY = 6;

// Key script: '>' Right, '<' Left, '@' an extended key whose scan code is Esc's character,
// '\r' Enter, '\x1b' Esc, '\b' Backspace, others as typed.
void script(ScriptedKeys& k, std::string_view s) {
    for (char c : s) {
        if (c == '>') k.push(keys::kRight);
        else if (c == '<') k.push(keys::kLeft);
        else if (c == '@') k.push(0x1B00);
        else k.push(key_of_char(c));
    }
}
}  // namespace

class IeditTest : public EditorTest {
protected:
    std::uint8_t edit(std::int16_t& value, int len, int radix, std::string_view keys_script) {
        script(keys_, keys_script);
        // The cases expect 1 or 0xFF from Iedit, so a starting 0 can't be mistaken for either
        // result.
        std::uint8_t result = 0;
        run([&] { result = Iedit(kX, kY, &value, len, radix); });
        EXPECT_EQ(keys_.left(), 0u) << "keys left over";
        return result;
    }
};

// The number comes from the characters left of the cursor, not from the whole field. With 0x3A
// shown as 3A and the cursor at 0, one Right and Enter give 0x03, and Enter alone gives 0. Right
// stops at the last cell while typing can move one past it, so typing 5c stores both digits but no
// number of Rights does.
TEST_F(IeditTest, StoresWhatLiesLeftOfTheCursor) {
    struct Case {
        const char* name;
        std::int16_t value;
        int len, radix;
        const char* keys;
        std::uint8_t result;
        std::int16_t stored;
    };
    const Case cases[] = {
        {"two digits", 0x3A, 2, 16, "5c\r", 1, 0x5C},
        {"one digit", 0x3A, 2, 16, "7\r", 1, 0x07},
        {"Enter at position 0", 0x3A, 2, 16, "\r", 1, 0},
        {"Right then Enter", 0x3A, 2, 16, ">\r", 1, 0x03},
        {"Right stops at the last cell", 0x3A, 2, 16, ">>>\r", 1, 0x03},
        {"Left after typing", 0x3A, 2, 16, "12<\r", 1, 0x01},
        {"Left at position 0 stays", 0x3A, 2, 16, "<5\r", 1, 0x05},
        {"an extended key never ends the edit", 0x3A, 2, 16, "@5c\r", 1, 0x5C},
        {"Esc leaves the value", 0x3A, 2, 16, "99\x1b", 0xFF, 0x3A},
        {"third digit ignored", 0x3A, 2, 16, "123\r", 1, 0x12},
        {"Backspace at the end", 0x3A, 2, 16, "AB\b\r", 1, 0x0A},
        {"Backspace at position 0", 0x3A, 2, 16, "\b4\r", 1, 0x04},
        {"lower case", 0, 2, 16, "fe\r", 1, 0xFE},
        {"byte of 0x80 or above", 0xC8, 2, 16, ">>\r", 1, 0x0C},
        {"hex wraps in 16 bits", 0, 5, 16, "12345\r", 1, 0x2345},
        {"hex blanks lead", 0, 3, 16, "  7\r", 1, 0x07},
        {"hex blank ends the number", 0, 3, 16, "7 1\r", 1, 0x07},
        {"hex minus sign negates", 0, 2, 16, "-1\r", 1, -1},
        {"hex minus alone", 0, 2, 16, "-\r", 1, 0},
        {"decimal", 1234, 5, 10, "567\r", 1, 567},
        {"decimal sign and blanks", 0, 5, 10, " -42\r", 1, -42},
        {"decimal stops at a letter", 0, 4, 10, "12A3\r", 1, 12},
        {"decimal cut to 16 bits", 0, 5, 10, "70000\r", 1, 4464},
        {"decimal negative kept", -12, 3, 10, ">>\r", 1, -1},
        {"too wide: first len digits kept", 0x1234, 2, 16, ">\r", 1, 0x01},
        {"too wide decimal", -1234, 4, 10, ">>>\r", 1, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t value = c.value;
        EXPECT_EQ(edit(value, c.len, c.radix, c.keys), c.result);
        EXPECT_EQ(value, c.stored);
    }
}

TEST_F(IeditTest, ShowsTheValueRightAlignedAndTheCursorWhileEditing) {
    put_cell(kX, kY, '#', 0x07);
    set_attr(0x4F);
    std::int16_t value = 5;
    edit(value, 2, 16, "\x1b");
    ASSERT_EQ(keys_.reads.size(), 1u);
    // The one read is the wait for Esc, so it shows the field before any key has acted.
    const KeyRead& r = keys_.reads[0];
    EXPECT_EQ(r.at(kX, kY).ch, '#');  // the cell left of a short value keeps the caller's
    EXPECT_EQ(r.at(kX, kY).attr, 0x07);
    EXPECT_EQ(r.at(kX + 1, kY), (Cell{'5', 0x4F}));
    EXPECT_EQ(r.cursor_x, kX);
    EXPECT_EQ(r.cursor_y, kY);
    EXPECT_TRUE(r.cursor_visible);
    EXPECT_FALSE(cursor_shown());
}

TEST_F(IeditTest, TypingShowsUpperCaseAndAFullFieldHoldsTheCursor) {
    set_attr(0x4F);
    std::int16_t value = 0x3A;
    edit(value, 2, 16, "ab7\r");
    ASSERT_EQ(keys_.reads.size(), 4u);
    EXPECT_EQ(keys_.reads[0].at(kX, kY).ch, '3');
    EXPECT_EQ(keys_.reads[0].at(kX + 1, kY).ch, 'A');
    // reads[0] precedes any key, and reads[1] follows the a, which has landed over the 3 as a
    // capital.
    EXPECT_EQ(keys_.reads[1].cursor_x, kX + 1);
    EXPECT_EQ(keys_.reads[1].at(kX, kY).ch, 'A');
    for (int i : {2, 3}) {  // the field is full: the third digit neither shows nor moves on
        EXPECT_EQ(keys_.reads[static_cast<std::size_t>(i)].cursor_x, kX + 2);
        EXPECT_EQ(keys_.reads[static_cast<std::size_t>(i)].at(kX + 1, kY).ch, 'B');
        EXPECT_EQ(keys_.reads[static_cast<std::size_t>(i)].at(kX + 2, kY).ch, ' ');
    }
    EXPECT_EQ(value, 0xAB);
}

TEST_F(IeditTest, BackspaceBlanksTheCellLeftOfTheCursor) {
    set_attr(0x4F);
    std::int16_t value = 0;
    edit(value, 2, 16, "AB\b\r");
    // The last read is the wait for Enter, after the Backspace has taken effect.
    const KeyRead& last = keys_.reads.back();
    EXPECT_EQ(last.at(kX, kY).ch, 'A');
    EXPECT_EQ(last.at(kX + 1, kY).ch, ' ');
    EXPECT_EQ(last.cursor_x, kX + 1);
}

// -1234 needs five characters and the field has four, so the dots stay. The leading characters
// still count for the edit, as the last row of the table above shows: three Rights and Enter there
// store -12.
TEST_F(IeditTest, ValueThatDoesNotFitWritesNothing) {
    for (int x = kX; x < kX + 4; ++x) put_cell(x, kY, '.', 0x07);
    std::int16_t value = -1234;
    edit(value, 4, 10, "\x1b");
    EXPECT_EQ(row_text(kY, kX, kX + 3), "....");
    EXPECT_EQ(value, -1234);
}
