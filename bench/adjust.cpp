// Bytes the terminal view sends for one Right key on a bar screen, on an 80x25 xterm pty
// against the simulated monitor. The screen is drawn first; the count starts at its first key
// wait and ends at the wait after Right, and covers every refresh in between.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>

#include "adjust/adjust.h"
#include "platform/hw/port_registers.h"
#include "model/sfd.h"
#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/term/term_view.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"
#include "support/pty.h"

namespace {

// Hands out one key per blocking wait, and measures what the view sent before each wait.
class CountingKeys final : public KeySource {
public:
    explicit CountingKeys(PtyTerminal& pty) : pty_(pty) {}
    void push(KeyCode k) { keys_.push_back(k); }
    bool wait_key(int wait_ms) override {
        if (wait_ms >= 0 || keys_.empty()) return false;
        // The keyboard has just brought the terminal up to date.
        sent.push_back(pty_.take_output().size());
        return true;
    }
    KeyCode take_key() override {
        KeyCode k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::deque<std::size_t> sent;  // bytes sent up to each key wait

private:
    PtyTerminal& pty_;
    std::deque<KeyCode> keys_;
};

void fill_model() {
    for (int i = 0; i < kSavedItems; ++i) {
        FDATA.ADJ_Data[0][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
        FDATA.ADJ_Data[2][static_cast<std::size_t>(i)] = 255;
        FDATA.SaveADJData[static_cast<std::size_t>(i)] = 128;
    }
}

void right_key_bytes(benchmark::State& state, void (*screen)(), bool colour_prompt) {
    fill_model();
    SimMonitor monitor;
    VirtualPort port(monitor);
    SteppingClock clock;  // pauses pass at once: the count is of bytes, not of time
    ViewByteCounter counter;
    if (counter.view().too_small()) state.SkipWithError("pty too small");
    CountingKeys keys(counter.pty());
    set_clock(&clock);
    set_port_backend(&port);
    set_key_source(&keys);
    std::size_t total = 0;
    for (auto _ : state) {
        screen_reset();
        keyboard_reset();
        keys.sent.clear();
        if (colour_prompt) keys.push(keys::kEnter);
        keys.push(keys::kRight);
        keys.push(keys::kEsc);
        screen();
        total += keys.sent.back();  // from the wait before Right to the wait after it
    }
    state.counters["bytes_per_right"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    set_key_source(nullptr);
    set_port_backend(nullptr);
    set_clock(nullptr);
}

void BM_RightKeyBalance(benchmark::State& state) { right_key_bytes(state, balance1_adj, false); }
void BM_RightKeyDrive(benchmark::State& state) { right_key_bytes(state, drive_adj, true); }

}  // namespace

BENCHMARK(BM_RightKeyBalance)->Iterations(20);
BENCHMARK(BM_RightKeyDrive)->Iterations(20);

BENCHMARK_MAIN();
