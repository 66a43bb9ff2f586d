/*
 * Runs the system under test without a keyboard, real time or sound. SystemTest installs a
 * scripted key source, a virtual clock, a recording speaker and an exit handler before a test and
 * takes them out afterwards. Keys and checks share one queue, and checks run only when the system
 * blocks for a key. A script that runs dry or a clock past its limit throws, and run() turns that
 * into a test failure with a dump of the screen.
 */
#include "support/harness.h"

#include <fstream>
#include <iterator>

#include "adjust/state.h"
#include "bus/line/lpt.h"
#include "bus/line/line_transport.h"
#include "bus/transport.h"
#include "platform/hw/port_registers.h"
#include "model/files.h"
#include "platform/pc/display.h"
#include "platform/term/keydecode.h"
#include "platform/hw/syscalls.h"
#include "shell/menu.h"
#include "shell/screen/textscreen.h"

void ScriptedKeys::push(KeyCode k, Check before) {
    if (before) check(std::move(before));
    push(k);
}

std::size_t ScriptedKeys::left() const {
    std::size_t n = 0;
    for (const Step& s : steps_) n += s.key.has_value();
    return n;
}

// Each check leaves the queue before it runs, because it may put new steps at the front. The loop
// then goes on from whatever is first and stops at a key.
void ScriptedKeys::run_checks() {
    while (!steps_.empty() && !steps_.front().key) {
        Check c = std::move(steps_.front().check);
        steps_.pop_front();
        if (c) c();
    }
}

// A negative wait blocks: it returns true or throws. Any other value is a poll, which never runs
// checks.
bool ScriptedKeys::wait_key(int wait_ms) {
    if (wait_ms < 0) {
        // The system blocks: it has taken every key before the checks at the front.
        run_checks();
        if (steps_.empty()) throw ScriptExhausted{};
        // From now on polls report this key at any pace until it is taken.
        steps_.front().waiting = true;
        return true;
    }
    if (steps_.empty() || !steps_.front().key) return false;  // a check holds back what follows
    if (steps_.front().waiting) return true;
    switch (pace_) {
        case Pace::TypedAhead: return true;
        case Pace::WhenBlocked: return false;
        // take_key sets handed_, so the first poll after a key answers no and the second yes.
        case Pace::OnePerPoll: handed_ = !handed_; return handed_;
    }
    return false;
}

// Does not run checks: a check at the front throws just as an empty script does. The screen is
// recorded after on_take and before the key is handed over.
KeyCode ScriptedKeys::take_key() {
    if (steps_.empty() || !steps_.front().key) throw ScriptExhausted{};
    if (on_take) on_take();
    reads.push_back({g_screen.cells, g_screen.cursor_x, g_screen.cursor_y, cursor_shown()});
    const KeyCode k = *steps_.front().key;
    steps_.pop_front();
    handed_ = true;
    return k;
}

// Pushes to the front in reverse, so "ab" is read as a, then b, ahead of everything queued. The
// keys are marked waiting, so polls see them at once.
void ScriptedKeys::burst_now(std::string_view text) {
    for (auto it = text.rbegin(); it != text.rend(); ++it) steps_.push_front({key_of_char(*it), {}, true});
}

void ScriptedKeys::push_text(std::string_view text) {
    for (char c : text) push(key_of_char(c));
}

void VirtualClock::sleep_ms(unsigned ms) {
    sleeps.push_back(ms);
    // Widened before multiplying, since a 32-bit product would overflow from 4,294,968 ms. Landing
    // exactly on the limit is still allowed.
    now_us_ += static_cast<std::uint64_t>(ms) * 1000;
    if (now_ms() > limit_ms) throw VirtualTimeout{};
}

void RecordingSpeaker::tone(unsigned hz) { events.push_back({Event::Tone, hz, now_us() / 1000}); }
void RecordingSpeaker::silence() { events.push_back({Event::Silence, 0, now_us() / 1000}); }
void RecordingSpeaker::bell() { events.push_back({Event::Bell, 0, now_us() / 1000}); }
int RecordingSpeaker::bells() const {
    int n = 0;
    for (const Event& e : events) n += e.kind == Event::Bell;
    return n;
}

// The cast keeps characters from 0x80 up from turning negative where char is signed.
KeyCode key_of_char(char c) { return pc_key_of_ascii(static_cast<std::uint8_t>(c)); }

std::string hex_byte(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFFu);
    return b;
}

std::string row_text(int y, int from, int to) {
    std::string s;
    for (int x = from; x <= to; ++x) s.push_back(static_cast<char>(cell_at(x, y).ch));
    return s;
}

std::uint8_t attr_at(int x, int y) { return cell_at(x, y).attr; }
std::uint8_t char_at(int x, int y) { return cell_at(x, y).ch; }

std::string screen_dump() {
    std::string out = "     0         1         2         3         4         5         6         7\n"
                      "     01234567890123456789012345678901234567890123456789012345678901234567890123456789\n";
    for (int y = 0; y < screen_geom::kRows; ++y) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d | ", y);
        out += label;
        for (int x = 0; x < screen_geom::kCols; ++x) {
            unsigned char ch = cell_at(x, y).ch;
            // NUL shows as a space and any other unprintable byte as '#', so each cell stays one
            // column wide under the ruler.
            out.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : (ch == 0 ? ' ' : '#'));
        }
        out += "\n";
    }
    char cur[64];
    std::snprintf(cur, sizeof cur, "cursor (%d,%d) attr %02X\n", g_screen.cursor_x, g_screen.cursor_y, g_screen.attr);
    return out + cur;
}

void SystemTest::SetUp() {
    reset_system_state();
    set_key_source(&keys_);
    set_clock(&clock_);
    set_speaker(&speaker_);
    set_exit_handler(&exit_);
    // Wired as a printer-port run: the line-level master on whatever port a test installs.
    set_bus_transport(&line_transport());
}

// The fakes are members of the fixture and die with it, so no global pointer to them may remain.
void SystemTest::TearDown() {
    set_screen_view(nullptr);
    set_port_backend(nullptr);
    set_key_source(nullptr);
    set_clock(nullptr);
    set_speaker(nullptr);
    set_exit_handler(nullptr);
}

// Gives the exit status if the program ended itself. An empty result means either that fn returned
// or that a failure was recorded; other exceptions pass through.
std::optional<int> SystemTest::run(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const ScriptExhausted&) {
        ADD_FAILURE() << "the system waited for a key and the script had none left\n" << screen_dump();
    } catch (const VirtualTimeout&) {
        ADD_FAILURE() << "the system waited past " << clock_.limit_ms << " ms of virtual time\n"
                      << screen_dump();
    }
    return std::nullopt;
}
