// What keeping the simulated monitor's state costs: one save of the state file (written to a
// fresh temporary file, flushed to disk, renamed), and one Set-VCP frame of an adjustment
// screen with the save it now brings, against the same frame without a state file, and with
// the state shared between processes (the file locked, looked at and saved for each change;
// with another process's change to take in first, or none). The file
// lives in a scratch directory under the current one (run from the build tree: a real disk,
// not a memory file system).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bus/frames.h"
#include "platform/os/clock.h"
#include "platform/hw/port_registers.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "sim/shared_state.h"
#include "sim/virtual_port.h"

namespace {

namespace fs = std::filesystem;

struct ScratchHere {
    ScratchHere() {
        std::string tmpl = (fs::current_path() / "bench-state-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) dir = tmpl;
    }
    ~ScratchHere() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

void BM_SaveStateFile(benchmark::State& state) {
    ScratchHere scratch;
    SimMonitor monitor;
    const std::string path = (scratch.dir / "monitor.state").string();
    for (auto _ : state) {
        if (!save_monitor_state(path, monitor)) state.SkipWithError("save failed");
        monitor.vcp_values()[0x10] = (monitor.vcp_values()[0x10] + 1) & 0xFF;
    }
}
BENCHMARK(BM_SaveStateFile)->Unit(benchmark::kMillisecond);

// An adjustment key: one Set-VCP frame that changes a value, on the virtual port.
void BM_AdjustmentFrame(benchmark::State& state) {
    ScratchHere scratch;
    SteppingClock clock;  // the frame's 5 ms settling wait costs no time here
    set_clock(&clock);
    SimMonitor monitor;
    const std::string path = (scratch.dir / "monitor.state").string();
    const bool keep_state = state.range(0) != 0;
    if (keep_state) monitor.set_on_change([&] { save_monitor_state(path, monitor); });
    VirtualPort port(monitor);
    set_port_backend(&port);
    std::uint8_t value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(set_vcp(0x10, ++value));
    set_port_backend(nullptr);
    set_clock(nullptr);
}
BENCHMARK(BM_AdjustmentFrame)->Arg(0)->Arg(1)->ArgName("with_state_file")->Unit(benchmark::kMillisecond);

// An adjustment key through the shared state file. Arg 1: before each frame another process
// has saved a change, which this one reads in under the lock before it applies its own.
void BM_SharedStateFrame(benchmark::State& state) {
    ScratchHere scratch;
    SteppingClock clock;
    set_clock(&clock);
    SimMonitor monitor;
    const std::string path = (scratch.dir / "monitor.state").string();
    SharedMonitorState shared(path, path, monitor);
    std::string error;
    if (!shared.start(error)) state.SkipWithError(error.c_str());
    SimMonitor other;
    const bool other_writes = state.range(0) != 0;
    VirtualPort port(monitor);
    set_port_backend(&port);
    std::uint8_t value = 0;
    for (auto _ : state) {
        if (other_writes) {
            state.PauseTiming();
            other.vcp_values()[0x12] = value;
            save_monitor_state(path, other);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(set_vcp(0x10, ++value));
    }
    set_port_backend(nullptr);
    set_clock(nullptr);
}
BENCHMARK(BM_SharedStateFrame)->Arg(0)->Arg(1)->ArgName("other_process_changed")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
