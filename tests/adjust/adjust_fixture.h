#pragma once
// Fixture of the bar screens: a model record with codes, limits and saved values for every
// item, and keys that reach the program only when it waits for one, so a check can look at
// the screen exactly as the technician sees it before each key.
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>

#include "adjust/state.h"
#include "model/sfd.h"
#include "support/harness.h"

class StepKeys final : public KeySource {
public:
    using Check = std::function<void()>;
    void push(KeyCode k, Check before = {}) { steps_.push_back({k, std::move(before), false}); }

    bool wait_key(int wait_ms) override {
        if (steps_.empty()) {
            if (wait_ms < 0) throw ScriptExhausted{};
            return false;
        }
        Step& s = steps_.front();
        if (!s.released) {
            // Only a blocking read gets the next key: the program is then idle on its screen.
            if (wait_ms >= 0) return false;
            s.released = true;
            if (s.before) s.before();
        }
        return true;
    }
    KeyCode take_key() override {
        if (steps_.empty()) throw ScriptExhausted{};
        KeyCode k = steps_.front().key;
        steps_.pop_front();
        return k;
    }
    std::size_t left() const { return steps_.size(); }

private:
    struct Step {
        KeyCode key;
        Check before;
        bool released;
    };
    std::deque<Step> steps_;
};

// Item numbers of the six screens, by screen number.
inline constexpr int kFirstItem[] = {0, 6, 24, 15, 19, 12};

class AdjustTest : public SystemTest {
protected:
    static constexpr int kLimit = 100;
    static constexpr int kSaved = 50;
    static constexpr int code_of(int item) { return 0x10 + item; }  // VCP code given to item n

    void SetUp() override {
        SystemTest::SetUp();
        set_key_source(&steps_);
        for (int i = 0; i < kSavedItems; ++i) {
            const auto n = static_cast<std::size_t>(i);
            FDATA.ADJ_Data[0][n] = static_cast<std::uint8_t>(code_of(i));
            FDATA.ADJ_Data[2][n] = kLimit;
            FDATA.SaveADJData[n] = kSaved;
        }
        for (Mode_Save& m : FDATA.MData) m.Work = 1;
    }

    void press(KeyCode k, StepKeys::Check before = {}) { steps_.push(k, std::move(before)); }
    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) steps_.push(k);
    }
    void type(std::string_view t) {
        for (char c : t) steps_.push(key_of_char(c));
    }

    StepKeys steps_;
};
