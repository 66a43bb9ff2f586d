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

class CheckedKeys final : public KeySource {
public:
    using Check = std::function<void()>;
    bool wait_key(int wait_ms) override {
        if (wait_ms >= 0) return !script_.empty() && std::holds_alternative<KeyCode>(script_.front());
        while (!script_.empty() && std::holds_alternative<Check>(script_.front())) {
            Check check = std::get<Check>(script_.front());
            script_.pop_front();
            check();
        }
        if (script_.empty()) throw ScriptExhausted{};
        return true;
    }
    KeyCode take_key() override {
        if (script_.empty() || !std::holds_alternative<KeyCode>(script_.front())) throw ScriptExhausted{};
        KeyCode k = std::get<KeyCode>(script_.front());
        script_.pop_front();
        return k;
    }
    void key(KeyCode k) { script_.emplace_back(k); }
    void check(Check c) { script_.emplace_back(std::move(c)); }
    // Keys pushed by a check go straight after it.
    void key_next(KeyCode k, std::size_t& at) { script_.insert(script_.begin() + static_cast<long>(at++), k); }

private:
    std::deque<std::variant<KeyCode, Check>> script_;
};

class ShellTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        set_key_source(&script_);
    }

    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) script_.key(k);
    }
    void press(KeyCode k, int times) {
        for (int i = 0; i < times; ++i) script_.key(k);
    }
    void type(std::string_view t) {
        for (char c : t) script_.key(key_of_char(c));
    }
    void then(CheckedKeys::Check c) { script_.check(std::move(c)); }

    // From the menu bar or an open pull-down menu: QUIT, Enter, Enter, 'Y'.
    void quit() {
        then([this] {
            std::size_t at = 0;
            for (int k = 1; k <= 6; ++k)
                if (frame[static_cast<std::size_t>(k)].active != 0) script_.key_next(keys::kEsc, at);
            for (int i = 0; i < (5 - Marrow_choice + 6) % 6; ++i) script_.key_next(keys::kRight, at);
            script_.key_next(keys::kEnter, at);
            script_.key_next(keys::kEnter, at);
            script_.key_next(key_of_char('Y'), at);
        });
    }

    CheckedKeys script_;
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
