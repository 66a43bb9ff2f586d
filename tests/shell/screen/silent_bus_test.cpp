// The notice of a presence wait that gets no answer: in the help strip after about a second,
// with the reason when one is known, and gone when the wait ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/screen/bus_wait.h"
#include "bus/transport.h"
#include "platform/hw/i2c_dev.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "support/sim_bus.h"
#include "support/sim_i2c.h"

namespace {

std::string strip_text() {
    std::string s;
    for (int x = 2; x <= 77; ++x) s.push_back(static_cast<char>(cell_at(x, 23).ch));
    return s;
}

// The help strip at every terminal refresh, with the virtual time.
struct StripWatch final : ScreenView {
    VirtualClock* clock = nullptr;
    struct Shot {
        std::uint64_t ms;
        std::string text;
    };
    std::vector<Shot> shots;
    void refresh() override { shots.push_back({clock->now_ms(), strip_text()}); }
};

// Esc once the virtual clock has reached at_ms.
struct EscAt final : KeySource {
    VirtualClock& clock;
    std::uint64_t at_ms;
    bool taken = false;
    EscAt(VirtualClock& c, std::uint64_t ms) : clock(c), at_ms(ms) {}
    bool wait_key(int) override { return clock.now_ms() >= at_ms && !taken; }
    KeyCode take_key() override {
        taken = true;
        return keys::kEsc;
    }
};

class SilentBusTest : public SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        // A help line the notice must give back, and a cell beside the strip it must not touch.
        for (int x = 2; x <= 77; ++x) put_cell(x, 23, static_cast<std::uint8_t>('a' + x % 26), 0x3A);
        put_cell(1, 23, ' ', 0x11);
        before_ = g_screen.cells;
        watch_.clock = &clock_;
        set_screen_view(&watch_);
    }
    void TearDown() override {
        set_screen_view(nullptr);
        SimBusTest::TearDown();
    }
    const std::string& help_line() const { return help_; }

    StripWatch watch_;
    decltype(g_screen.cells) before_{};
    std::string help_ = [] {
        std::string s;
        for (int x = 2; x <= 77; ++x) s.push_back(static_cast<char>('a' + x % 26));
        return s;
    }();
};

TEST_F(SilentBusTest, NoticeAfterASecondUntilEscGivesUp) {
    const struct {
        const char* reason;
        std::string notice;
    } cases[] = {
        {"", " No answer from the display: check its cable and power. Esc gives up."},
        {"/dev/parport0 is held by another program",
         " No answer: /dev/parport0 is held by another program. Esc gives up."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        set_bus_silence_reason(c.reason);
        sim().faults().absent = true;
        watch_.shots.clear();
        EscAt esc(clock_, clock_.now_ms() + 2000);
        const std::uint64_t start = clock_.now_ms();
        set_key_source(&esc);
        EXPECT_FALSE(presence_wait());
        set_key_source(&keys_);

        std::string expected = c.notice.substr(0, 76);
        expected.resize(76, ' ');
        bool seen = false;
        for (const StripWatch::Shot& s : watch_.shots) {
            const bool notice = s.text == expected;
            EXPECT_TRUE(notice || s.text == help_line()) << s.text;
            if (s.ms - start < 900) {
                EXPECT_FALSE(notice) << "too early, at " << s.ms - start << " ms";
            } else if (s.ms - start > 1100) {
                EXPECT_TRUE(notice) << "missing at " << s.ms - start << " ms";
            }
            seen = seen || notice;
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(cell_at(2, 23).attr, 0x3A);
        EXPECT_TRUE(g_screen.cells == before_) << "the notice left something behind";
    }
}

// A display that answers after the notice came takes it away; one that answers within the
// second never shows it.
TEST_F(SilentBusTest, NoticeGoesWhenTheDisplayAnswers) {
    for (int busy : {10, 40}) {
        SCOPED_TRACE(busy);
        SimFaults f;
        f.busy_checks = busy;
        sim().reset(f);
        watch_.shots.clear();
        EXPECT_TRUE(presence_wait());
        bool seen = false;
        for (const StripWatch::Shot& s : watch_.shots) seen = seen || s.text != help_line();
        EXPECT_EQ(seen, busy == 40);
        EXPECT_TRUE(g_screen.cells == before_);
    }
}

// A data line held low: the line master finds it at the start, an adapter sees every
// address answer. Either way the wait gets no answer, and the notice names the line.
TEST_F(SilentBusTest, AHeldDataLineIsNamedInTheNotice) {
    const struct {
        bool over_adapter;
        std::string notice;
    } cases[] = {
        {false, " No answer: SDA held low. Esc gives up."},
        {true, " No answer: every address answers: SDA held low? Esc gives up."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over_adapter ? "adapter" : "lines");
        SimFaults f;
        f.sda_stuck_low = true;
        sim().reset(f);
        std::unique_ptr<SimI2c> i2c = c.over_adapter ? std::make_unique<SimI2c>(sim()) : nullptr;
        watch_.shots.clear();
        EscAt esc(clock_, clock_.now_ms() + 1500);
        set_key_source(&esc);
        EXPECT_FALSE(presence_wait()) << "a held line is no answer";
        set_key_source(&keys_);
        std::string expected = c.notice;
        expected.resize(76, ' ');
        bool seen = false;
        for (const StripWatch::Shot& s : watch_.shots) seen = seen || s.text == expected;
        EXPECT_TRUE(seen) << (watch_.shots.empty() ? "" : watch_.shots.back().text);
        EXPECT_TRUE(g_screen.cells == before_);
    }
}

// A kernel driver on the display's address, found at a presence check: its reason is wider
// than the strip, so the notice gives its brief form, never the generic line.
TEST_F(SilentBusTest, ADriverOnTheAddressIsNamedInBrief) {
    SimI2c i2c(sim(), {.path = SimI2c::kPath, .rdwr = false, .driver_address = 0x37});
    watch_.shots.clear();
    EscAt esc(clock_, clock_.now_ms() + 1500);
    set_key_source(&esc);
    EXPECT_FALSE(presence_wait());
    set_key_source(&keys_);
    std::string expected = " No answer: a kernel driver holds 0x37 on i2c-4. Esc gives up.";
    expected.resize(76, ' ');
    bool seen = false;
    for (const StripWatch::Shot& s : watch_.shots) seen = seen || s.text == expected;
    EXPECT_TRUE(seen) << (watch_.shots.empty() ? "" : watch_.shots.back().text);
}

// A reason wider than the strip shows in its brief form (the whole line is said on stderr at
// the end); one without a brief form shows its start.
TEST(SilentBusNoticeText, ALongReasonShowsItsBriefForm) {
    set_bus_silence_reason(std::string(70, 'x'));
    EXPECT_EQ(silent_bus_notice(), " No answer: " + std::string(46, 'x') + ".... Esc gives up.");
    const BusProblem smbus = i2c_no_plain_i2c_problem("/dev/i2c-4");
    set_bus_silence_reason(smbus.what, smbus.brief);
    EXPECT_EQ(silent_bus_notice(), " No answer: i2c-4 does SMBus only, not plain I2C. Esc gives up.");
    set_bus_silence_reason("");
}

}  // namespace
