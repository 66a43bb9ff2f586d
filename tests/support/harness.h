#pragma once
// Test harness: the system runs unchanged on the in-memory screen with scripted keys, a
// virtual clock and a recording speaker. A script that runs out of keys fails at once.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "support/files.h"
#include "support/rooms.h"

// Thrown when the system waits for a key and the script has none left.
struct ScriptExhausted {};
// Thrown when virtual time runs past the limit: the system would wait for ever.
struct VirtualTimeout {};

// The screen as the system found it when it took a key.
struct KeyRead {
    std::array<Cell, screen_geom::kCells> cells;
    int cursor_x, cursor_y;
    bool cursor_visible;
    const Cell& at(int x, int y) const { return cells[static_cast<std::size_t>(y * screen_geom::kCols + x)]; }
};

// The one scripted keyboard of the tests: keys in order, with checks between them. A check
// runs when the system has taken every key before it and blocks for the next one, so it sees
// the screen exactly as the technician would at that moment. The pace says when a key is
// there for the system's own key tests (which never block):
//   TypedAhead   every scripted key is waiting at once, as if typed ahead;
//   WhenBlocked  a key reaches the system only when it blocks for one (push_waiting excepted);
//   OnePerPoll   one key waits per look at the keyboard: the next look sees nothing, the
//                one after that the next key, so the screen can be taken at every key.
// The screen is kept at every key taken (reads). A script that runs out fails the test.
class ScriptedKeys final : public KeySource {
public:
    using Check = std::function<void()>;
    enum class Pace { TypedAhead, WhenBlocked, OnePerPoll };

    explicit ScriptedKeys(Pace pace = Pace::TypedAhead) : pace_(pace) {}
    void set_pace(Pace pace) { pace_ = pace; }

    bool wait_key(int wait_ms) override;
    KeyCode take_key() override;

    void push(KeyCode k) { steps_.push_back({k, {}, false}); }
    void push(KeyCode k, Check before);             // before runs just ahead of k
    void push_text(std::string_view text);          // plain characters, with US scan codes
    void push_waiting(KeyCode k) { steps_.push_back({k, {}, true}); }  // waiting at once, any pace
    void check(Check c) { steps_.push_back({std::nullopt, std::move(c), false}); }
    // From inside a check: puts k at position `at` of what is left and moves `at` on, so keys
    // pushed by a check go straight after it.
    void push_next(KeyCode k, std::size_t& at) {
        steps_.insert(steps_.begin() + static_cast<long>(at++), Step{k, {}, false});
    }
    // Keys that arrive all at once, now, ahead of what is left: a scanner's burst, typed while
    // the system is busy (call it from a wait hook).
    void burst_now(std::string_view text);
    std::size_t left() const;  // keys not yet taken
    void clear() { steps_.clear(); }

    std::vector<KeyRead> reads;           // the screen at every key taken, in order
    std::function<void()> on_take;        // called as each key is taken, before it is read

private:
    struct Step {
        std::optional<KeyCode> key;  // nothing: a check
        Check check;
        bool waiting;  // handed to the system's key tests even before it blocks
    };
    void run_checks();
    Pace pace_;
    std::deque<Step> steps_;
    bool handed_ = false;  // OnePerPoll: a key was handed to the last look
};

class VirtualClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override;
    std::uint64_t now_us() override { return now_us_; }
    std::uint64_t now_ms() const { return now_us_ / 1000; }
    void advance_us(std::uint64_t us) { now_us_ += us; }
    std::uint64_t limit_ms = 10ull * 60 * 60 * 1000;  // ten hours of virtual time
    std::vector<unsigned> sleeps;                    // every delay asked for, in order

private:
    std::uint64_t now_us_ = 0;
};

class RecordingSpeaker final : public Speaker {
public:
    struct Event {
        enum Kind { Tone, Silence, Bell } kind;
        unsigned hz;
        std::uint64_t at_ms;
    };
    void tone(unsigned hz) override;
    void silence() override;
    void bell() override;
    std::vector<Event> events;
    int bells() const;
};

class ThrowingExit final : public ExitHandler {
public:
    [[noreturn]] void exit_with(int status) override { throw ProgramExit{status}; }
};

// Key code of a plain character as a US keyboard gives it.
KeyCode key_of_char(char c);

// Two upper-case hexadecimal digits of a byte (the low 8 bits of v).
std::string hex_byte(unsigned v);
// The screen as text, one line per row, with glyphs as code page 437 bytes.
std::string screen_dump();
std::string row_text(int y, int from = 0, int to = 79);  // bytes of row y, columns from..to
std::uint8_t attr_at(int x, int y);
std::uint8_t char_at(int x, int y);


// Base fixture: installs the test backends on a system reset to its start state, so the
// cases of one program pass in any order within one process.
class SystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs fn. Returns the exit status if the program ended, nothing if fn returned.
    // Running out of keys or of virtual time fails the test with the screen dumped.
    std::optional<int> run(const std::function<void()>& fn);

    void keys(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys_.push(k);
    }
    void text(std::string_view t) { keys_.push_text(t); }

    ScriptedKeys keys_;
    VirtualClock clock_;
    RecordingSpeaker speaker_;
    ThrowingExit exit_;
};
