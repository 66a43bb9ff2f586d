// Wall time of the EEPROM transfers against the simulated monitor on the real clock, as a ratio
// to the waits the transfers must make (presence check, frame settling, read pauses). A ratio
// near 1 means the bus and the screen add next to nothing to the waits. Each runs twice: with
// no view of the screen, and with the view the program installs (the resize-aware wrapper
// around the terminal view) on an 80x25 pseudo-terminal. The counters give the terminal
// refreshes and the bytes sent per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/hw/port_registers.h"
#include "eeprom/eeprom.h"
#include "platform/os/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/term/term_view.h"
#include "service/service.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"
#include "support/pty.h"
#include "queued_keys.h"
#include "transfer_waits.h"

namespace {

constexpr KeyCode kKeyY = 0x1559;

template <typename Command>
void run_against_monitor(benchmark::State& state, Command command, std::initializer_list<KeyCode> keys,
                         double waits_ms) {
    SimMonitor monitor;
    VirtualPort port(monitor);
    QueuedKeys source;
    const bool with_view = state.range(0) != 0;
    std::unique_ptr<PtyTerminal> pty;
    std::unique_ptr<TermView> view;
    std::unique_ptr<ResizeAwareView> shown;
    if (with_view) {
        pty = std::make_unique<PtyTerminal>(screen_geom::kCols, screen_geom::kRows, "xterm-256color");
        if (!pty->ok()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        view = std::make_unique<TermView>(pty->curses_screen(), pty->slave_fd());
        shown = std::make_unique<ResizeAwareView>(*view);
        set_screen_view(shown.get());
    }
    set_clock(nullptr);
    set_port_backend(&port);
    set_key_source(&source);
    double total_ms = 0;
    double sent_bytes = 0;
    const std::uint64_t refreshes_before = view ? view->refreshes() : 0;
    for (auto _ : state) {
        screen_reset();
        keyboard_reset();
        for (KeyCode k : keys) source.push(k);
        const auto start = std::chrono::steady_clock::now();
        command();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        total_ms += ms;
        state.SetIterationTime(ms / 1000.0);
        if (pty) sent_bytes += static_cast<double>(pty->take_output().size());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = total_ms / (waits_ms * runs);
    if (view) {
        state.counters["refreshes"] = static_cast<double>(view->refreshes() - refreshes_before) / runs;
        state.counters["bytes"] = sent_bytes / runs;
    }
    set_key_source(nullptr);
    set_port_backend(nullptr);
    set_screen_view(nullptr);
}

void BM_EdidWriteAndVerify(benchmark::State& state) {
    run_against_monitor(state, [] { qz4_edid(); }, {keys::kEnter}, kEdidWaitsMs);
}
void BM_EepromInitAll(benchmark::State& state) {
    run_against_monitor(state, [] { init_eep(); }, {kKeyY}, kInitWaitsMs);
}
void BM_EepromReadout(benchmark::State& state) {
    run_against_monitor(state, [] { qz4_eeprom1(); }, {keys::kEnter}, kReadoutWaitsMs);
}

}  // namespace

BENCHMARK(BM_EdidWriteAndVerify)->ArgName("view")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EepromInitAll)->ArgName("view")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EepromReadout)->ArgName("view")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
