// A held arrow key on the bar screens, in virtual time: the terminal's auto-repeat sends keys
// faster than a pass takes them; the repeats that came while a pass waited act together, so
// every press counts, the value stops changing soon after the key is let go, and an Esc or
// Enter behind the repeats acts at once.
#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "adjust/adjust.h"
#include "adjust_fixture.h"

namespace {

// Keys that arrive at set virtual times, as a terminal sends them: a key is there once the
// clock has reached its time; a wait for a key moves the clock on to it.
class TimedKeys final : public KeySource {
public:
    explicit TimedKeys(VirtualClock& clock) : clock_(clock) {}
    void at(std::uint64_t ms, KeyCode k) { keys_.push_back({ms, k}); }
    bool wait_key(int wait_ms) override {
        if (keys_.empty()) return false;
        const std::uint64_t due = keys_.front().ms;
        if (due <= clock_.now_ms()) return true;
        if (wait_ms >= 0 && due > clock_.now_ms() + static_cast<std::uint64_t>(wait_ms)) {
            clock_.advance_us(static_cast<std::uint64_t>(wait_ms) * 1000);
            return false;
        }
        clock_.advance_us((due - clock_.now_ms()) * 1000);
        return true;
    }
    KeyCode take_key() override {
        const KeyCode k = keys_.front().key;
        keys_.pop_front();
        if (keys_.empty() && before_last) before_last();
        return k;
    }
    std::function<void()> before_last;  // runs as the last key is taken
    bool empty() const { return keys_.empty(); }

private:
    struct Timed {
        std::uint64_t ms;
        KeyCode key;
    };
    VirtualClock& clock_;
    std::deque<Timed> keys_;
};

class HeldKey : public AdjustTest {};

// Right held for 1.5 s at 30 a second on BALANCE (a pass takes 70 ms an arrow), then Esc, or
// Enter, one repeat later.
TEST_F(HeldKey, ValueStopsWithTheLastRepeatAndEscOrEnterActsAtOnce) {
    constexpr std::uint64_t kStart = 1000, kRepeatMs = 33, kPrompt = 150;
    constexpr int kRepeats = 45;
    ModelDir dir;  // where Enter saves the model
    for (const KeyCode last : {keys::kEsc, keys::kEnter}) {
        SCOPED_TRACE(last == keys::kEsc ? "Esc" : "Enter");
        FDATA.SaveADJData[24] = 10;
        start_monitor({});
        TimedKeys timed(clock_);
        set_key_source(&timed);
        const std::uint64_t t0 = clock_.now_ms() + kStart;
        for (int i = 0; i < kRepeats; ++i) timed.at(t0 + static_cast<std::uint64_t>(i) * kRepeatMs, keys::kRight);
        const std::uint64_t last_repeat = t0 + (kRepeats - 1) * kRepeatMs;
        timed.at(last_repeat + kRepeatMs, last);
        run(balance2_adj);
        set_key_source(&keys_);
        EXPECT_TRUE(timed.empty());
        EXPECT_EQ(monitor_->vcp(static_cast<std::uint8_t>(code_of(24))), 10 + kRepeats) << "every press counts";
        const std::vector<Vcp> sent = frames();
        std::size_t last_change = 0;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].code == code_of(24) && (i == 0 || sent[i].value != sent[i - 1].value)) last_change = i;
        EXPECT_LE(port_->frame_ms[last_change], last_repeat + kPrompt);
        const std::uint64_t last_key = last_repeat + kRepeatMs;
        if (last == keys::kEsc) {
            EXPECT_LE(clock_.now_ms(), last_key + kPrompt) << "the screen closed late";
        } else {
            ASSERT_LT(last_change + 1, sent.size());
            EXPECT_NE(sent.back().code, code_of(24));
            // The first confirm frame: the commit began.
            std::size_t confirm = last_change + 1;
            while (confirm < sent.size() && sent[confirm].code == code_of(24)) ++confirm;
            ASSERT_LT(confirm, sent.size());
            EXPECT_LE(port_->frame_ms[confirm], last_key + kPrompt) << "Enter acted late";
            EXPECT_EQ(FDATA.SaveADJData[24], 10 + kRepeats);
        }
    }
}

// Repeats of Down taken together move the selection by every press, and leave exactly one
// bar drawn selected.
TEST_F(HeldKey, RepeatedDownMovesTheSelectionByEveryPress) {
    TimedKeys timed(clock_);
    set_key_source(&timed);
    for (int i = 0; i < 3; ++i) timed.at(1000, keys::kDown);  // all waiting at once
    timed.at(1000, keys::kRight);
    timed.at(2000, keys::kEsc);
    std::vector<int> selected;
    timed.before_last = [&] {
        for (int p = 0; p <= adjportmax[kBalanceScreen]; ++p)
            if (g_screen.cells[static_cast<std::size_t>(bar_row(p) * 80 + 37)].attr == kBarSelectedAttr)
                selected.push_back(p);
    };
    run(balance1_adj);
    set_key_source(&keys_);
    EXPECT_EQ(selected, std::vector<int>{3});
    EXPECT_EQ(monitor_->vcp(static_cast<std::uint8_t>(code_of(6 + 3))), kSaved + 1);
}

// Thirty presses of Right taken together go in one frame: refused once, it goes again and
// the monitor holds what the screen shows; refused twice, the value is marked (blinking
// yellow) until Enter, so the screen never shows unmarked what the monitor lacks.
TEST_F(HeldKey, ARefusedCoalescedFrameGoesOnceMoreAndIsMarkedWhenStillRefused) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "refused twice" : "refused once");
        FDATA.SaveADJData[24] = 10;
        SimFaults faults;
        // Frames 1 and 2: the value at the start, before each of the two reads of an extended
        // key; frame 3: the thirty presses.
        faults.nacks = {{3, 3}};
        if (twice) faults.nacks.push_back({4, 3});
        start_monitor(faults);
        TimedKeys timed(clock_);
        set_key_source(&timed);
        const std::uint64_t t0 = clock_.now_ms() + 1000;
        for (int i = 0; i < 30; ++i) timed.at(t0, keys::kRight);  // all waiting at once
        timed.at(t0 + 1000, keys::kEsc);
        std::vector<std::uint8_t> value_attrs;
        timed.before_last = [&] {
            for (int p = 0; p <= adjportmax[kBalanceScreen]; ++p)
                value_attrs.push_back(g_screen.cells[static_cast<std::size_t>(bar_row(p) * 80 + kValueCol)].attr);
        };
        run(balance2_adj);
        set_key_source(&keys_);
        EXPECT_EQ(adjdat[24], 40);
        EXPECT_EQ(monitor_->vcp(static_cast<std::uint8_t>(code_of(24))), twice ? 10 : 40);
        const bool marked = std::count(value_attrs.begin(), value_attrs.end(), kValueRefusedAttr) == 1;
        EXPECT_EQ(marked, twice);
    }
}

}  // namespace
