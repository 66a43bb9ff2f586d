#pragma once
// Test harness: the system runs unchanged on the in-memory screen with scripted keys, a
// virtual clock and a recording speaker. A script that runs out of keys fails at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"

// Thrown when the system waits for a key and the script has none left.
struct ScriptExhausted {};
// Thrown when virtual time runs past the limit: the system would wait for ever.
struct VirtualTimeout {};

class ScriptedKeys final : public KeySource {
public:
    bool wait_key(int wait_ms) override;
    KeyCode take_key() override;
    void push(KeyCode k) { queue_.push_back(k); }
    void push_text(std::string_view text);  // plain characters, with US scan codes
    std::size_t left() const { return queue_.size(); }
    void clear() { queue_.clear(); }

private:
    std::deque<KeyCode> queue_;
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

// The screen as text, one line per row, with glyphs as code page 437 bytes.
std::string screen_dump();
std::string row_text(int y, int from = 0, int to = 79);  // bytes of row y, columns from..to
std::uint8_t attr_at(int x, int y);
std::uint8_t char_at(int x, int y);

// Puts every room's state back as at program start: screen, keyboard, menus, key reader,
// adjustment state, model record and work name, printer-port shadow, port backend, view.
void reset_system_state();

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
