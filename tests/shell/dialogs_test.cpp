// The four pop-ups: what they draw while they wait, what they return, and that the
// caller's screen and window come back.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "shell/screen/dialogs.h"
#include "shell_fixture.h"

namespace {

// A patterned screen, so that a restore that misses or shifts a cell shows.
void fill_pattern() {
    for (int y = 0; y < screen_geom::kRows; ++y)
        for (int x = 0; x < screen_geom::kCols; ++x)
            put_cell(x, y, static_cast<std::uint8_t>('A' + (x + y) % 26), static_cast<std::uint8_t>(x * 7 + y));
}

// The caller works in a window of its own.
constexpr TextWindow kCallerWindow{5, 5, 40, 20};

class DialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        fill_pattern();
        set_window(kCallerWindow.left, kCallerWindow.top, kCallerWindow.right, kCallerWindow.bottom);
        set_attr(0x1E);
        before_ = g_screen.cells;
    }
    // Screen as before, caller's window set again with the cursor at its top-left, 0x4F.
    void expect_caller_state_back() {
        EXPECT_TRUE(g_screen.cells == before_) << screen_dump();
        EXPECT_EQ(current_window(), kCallerWindow);
        EXPECT_EQ(g_screen.cursor_x, kCallerWindow.left - 1);
        EXPECT_EQ(g_screen.cursor_y, kCallerWindow.top - 1);
        EXPECT_EQ(current_attr(), 0x4F);
    }
    std::array<Cell, screen_geom::kCells> before_{};
};

// Records the screen at each delay, to see what a timed message shows.
class SnapClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override {
        sleeps.push_back(ms);
        shots.push_back(g_screen);
        now_ += ms * 1000ull;
    }
    std::uint64_t now_us() override { return now_; }
    std::vector<unsigned> sleeps;
    std::vector<CellScreen> shots;

private:
    std::uint64_t now_ = 0;
};

}  // namespace

TEST_F(DialogTest, MessageShowsRedTextForOneSecondThenRestores) {
    SnapClock clock;
    set_clock(&clock);
    press({key_of_char('k')});
    run([] { message(10, 6, " Can't Open File "); });
    ASSERT_EQ(clock.sleeps, std::vector<unsigned>{1000});
    const CellScreen& shown = clock.shots[0];
    auto at = [&](int x, int y) { return shown.cells[static_cast<std::size_t>(y * 80 + x)]; };
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(at(10 + i, 6).ch, static_cast<std::uint8_t>(" Can't Open File "[i]));
        EXPECT_EQ(at(10 + i, 6).attr, 0x4F);
    }
    EXPECT_EQ(at(9, 6).ch, before_[6 * 80 + 9].ch);  // the column before the text is only saved
    expect_caller_state_back();
    EXPECT_TRUE(key_waiting());  // a key pressed meanwhile stays for the caller
    set_clock(nullptr);
}

TEST_F(DialogTest, Message2WaitsForOneKeyAndSwallowsAnExtendedKeyWhole) {
    then([] {
        EXPECT_EQ(row_text(3, 4, 9), " Done ");
        EXPECT_EQ(attr_at(4, 3), 0x4F);
    });
    press({keys::kF1});
    type("z");
    int after = 0;
    run([&] {
        message2(4, 3, " Done ");
        EXPECT_TRUE(g_screen.cells == before_);
        after = read_char();
    });
    EXPECT_EQ(after, 'z');  // F1's scan code did not reach the caller
    EXPECT_EQ(current_window(), kCallerWindow);
}

TEST_F(DialogTest, YesNoAnswers) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        int answer;
    };
    const std::vector<Case> cases{
        {"y", {key_of_char('y')}, 1},
        {"Y", {key_of_char('Y')}, 1},
        {"n", {key_of_char('n')}, 0},
        {"Esc", {keys::kEsc}, -1},
        {"others ignored", {keys::kEnter, keys::kSpace, key_of_char('a'), keys::kF1, key_of_char('N')}, 0},
        {"Shift+F6 reads as Y", {keys::kShiftF6}, 1},
        {"Alt+N's scan code is no N", {0x3100, keys::kEsc}, -1},
        // Scan codes in the lower-case range are not letters to upper-case: Alt+2 (0x79, 'y')
        // and Alt+F7 (0x6E, 'n') answer nothing.
        {"Alt+2 and Alt+F7 are no answer", {0x7900, 0x6E00, keys::kEsc}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_pattern();
        before_ = g_screen.cells;
        set_window(kCallerWindow.left, kCallerWindow.top, kCallerWindow.right, kCallerWindow.bottom);
        then([] {
            // 1-based (20,10): from 0-based (19,9); the four cells after the text are covered too.
            EXPECT_EQ(row_text(9, 19, 26), " Sure ? ");
            EXPECT_EQ(attr_at(19, 9), 0x4F);
        });
        for (KeyCode k : c.keys) press({k});
        int answer = 99;
        run([&] { answer = yes_no(20, 10, " Sure ? "); });
        EXPECT_EQ(answer, c.answer);
        expect_caller_state_back();
    }
}

TEST_F(DialogTest, UserInputEntries) {
    struct Case {
        const char* name;
        std::int16_t offered;
        std::string typed;  // '\b' Backspace, '\r' Enter, '\x1b' Esc
        std::int16_t result;
        const char* field;  // the entry field just before the last key
    };
    const std::vector<Case> cases{
        {"offered value taken as it is", 1, "\r", 1, "1         "},
        {"digits append", 12, "34\r", 1234, "1234      "},
        {"Esc returns 0 whatever was typed", 5, "77\x1b", 0, "577       "},
        {"ninth digit replaces the eighth", 0, "\b123456789\r", 24911, "12345679  "},  // 0xBC614F
        {"32768 wraps", 0, "\b32768\r", -32768, "32768     "},
        {"65535 wraps", 0, "\b65535\r", -1, "65535     "},
        {"65536 wraps to 0", 0, "\b65536\r", 0, "65536     "},
        {"empty entry is 0", 42, "\b\b\b\r", 0, "          "},
        {"negative offered", -5, "\r", -5, "-5        "},
        {"minus removed, not typed again", -5, "\b\b-7\r", 7, "7         "},
        {"letters ignored", 3, "ab.x4\r", 34, "34        "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_pattern();
        before_ = g_screen.cells;
        set_window(kCallerWindow.left, kCallerWindow.top, kCallerWindow.right, kCallerWindow.bottom);
        type(c.typed.substr(0, c.typed.size() - 1));
        const std::string field = c.field;
        then([field] {
            // " No : " at 0-based column 10 of row 7; the strip runs from column 9 for 6 + 17 cells.
            EXPECT_EQ(row_text(7, 10, 15), " No : ");
            EXPECT_EQ(row_text(7, 16, 25), field);
            EXPECT_TRUE(blank_in(9, 7, 9, 7, 0x4F));
            EXPECT_TRUE(blank_in(26, 7, 31, 7, 0x4F));
            EXPECT_NE(char_at(32, 7), ' ');  // past the strip: untouched
            for (int x = 9; x <= 31; ++x) ASSERT_EQ(attr_at(x, 7), 0x4F) << x;
        });
        type(c.typed.substr(c.typed.size() - 1));
        std::int16_t got = 99;
        run([&] { got = user_input(10, 8, c.offered, " No : "); });
        EXPECT_EQ(got, c.result);
        expect_caller_state_back();
    }
}

TEST_F(DialogTest, UserInputDropsExtendedKeysWhole) {
    // Alt+N has scan code 0x31, the digit '1' if it were taken as a character.
    press({0x3100, keys::kHome, keys::kEnter});
    std::int16_t got = 99;
    run([&] { got = user_input(10, 8, 7, " No : "); });
    EXPECT_EQ(got, 7);
}

TEST_F(DialogTest, BackspaceClicksOnlyWhenItRemovesACharacter) {
    type("\b\b\b\r");
    std::int16_t got = 99;
    run([&] { got = user_input(10, 8, 12, " No : "); });
    EXPECT_EQ(got, 0);
    ASSERT_EQ(speaker_.events.size(), 4u);  // two clicks; the third Backspace found the field empty
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(speaker_.events[2 * i].kind, RecordingSpeaker::Event::Tone);
        EXPECT_EQ(speaker_.events[2 * i].hz, 500u);
        EXPECT_EQ(speaker_.events[2 * i + 1].kind, RecordingSpeaker::Event::Silence);
        EXPECT_EQ(speaker_.events[2 * i + 1].at_ms - speaker_.events[2 * i].at_ms, 50u);
    }
    EXPECT_EQ(clock_.sleeps, (std::vector<unsigned>{50, 50}));
}

TEST_F(DialogTest, UserInputStripPastTheLastColumnIsCutThere) {
    static std::uint8_t before_char_0_8;
    before_char_0_8 = char_at(0, 8);
    type("9");
    then([] {
        EXPECT_EQ(row_text(7, 69, 79), "  No : 19  ");
        EXPECT_EQ(attr_at(79, 7), 0x4F);
        EXPECT_EQ(char_at(0, 8), before_char_0_8);
    });
    type("\r");
    std::int16_t got = 99;
    // 70 + 6 + 16 would reach column 92.
    run([&] { got = user_input(70, 8, 1, " No : "); });
    EXPECT_EQ(got, 19);
    expect_caller_state_back();
}
