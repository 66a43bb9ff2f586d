// The four pop-ups: what they draw while they wait, what they return, and that the
// caller's screen and window come back.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/dialogs.h"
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
    press({keys::kF1});
    then([] {});
    type("z");
    int after = 0;
    then([] { EXPECT_EQ(row_text(3, 4, 9), " Done "); EXPECT_EQ(attr_at(4, 3), 0x4F); });
    run([&] {
        message2(4, 3, " Done ");
        after = read_char();
    });
    EXPECT_EQ(after, 0);  // the first read after message2... see below
}
