#pragma once
// Shell tests: a key script that can also hold checks. A check runs when the system has
// taken every key before it and waits for the next one, so it sees the screen as the
// technician would at that moment.
#include <deque>
#include <functional>
#include <string_view>
#include <variant>

#include "shell/menu.h"
#include "support/harness.h"

class ShellTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
    }

    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys_.push(k);
    }
    void press(KeyCode k, int times) {
        for (int i = 0; i < times; ++i) keys_.push(k);
    }
    void type(std::string_view t) {
        for (char c : t) keys_.push(key_of_char(c));
    }
    void then(ScriptedKeys::Check c) { keys_.check(std::move(c)); }

    // From the menu bar or an open pull-down menu: QUIT, Enter, Enter, 'Y'.
    void quit() {
        then([this] {
            std::size_t at = 0;
            for (int k = 1; k <= 6; ++k)
                if (frame[static_cast<std::size_t>(k)].active != 0) keys_.push_next(keys::kEsc, at);
            for (int i = 0; i < (5 - Marrow_choice + 6) % 6; ++i) keys_.push_next(keys::kRight, at);
            keys_.push_next(keys::kEnter, at);
            keys_.push_next(keys::kEnter, at);
            keys_.push_next(key_of_char('Y'), at);
        });
    }

};

// Attribute of every cell of a 0-based rectangle equal to attr, and the characters spaces.
inline ::testing::AssertionResult blank_in(int left, int top, int right, int bottom, std::uint8_t attr) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (char_at(x, y) != ' ' || attr_at(x, y) != attr)
                return ::testing::AssertionFailure() << "cell (" << x << "," << y << ") is '"
                                                     << static_cast<int>(char_at(x, y)) << "' in "
                                                     << std::hex << static_cast<int>(attr_at(x, y));
    return ::testing::AssertionSuccess();
}
