// What recording costs the technician: one bar step of an adjustment screen and one EDID
// write and verify, on the simulated monitor at the real clock's pace, with the records off
// and on (a SQLite file, the program's own records wiring).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "adjust/adjust.h"
#include "app/records_run.h"
#include "bus/line/line_transport.h"
#include "bus/transport.h"
#include "eeprom/transfer.h"
#include "model/sfd.h"
#include "platform/hw/port_registers.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStepsPerScreen = 20;

// Right presses, one per blocking wait, then Esc.
class StepKeys final : public KeySource {
public:
    void push(KeyCode k) { keys_.push_back(k); }
    bool wait_key(int wait_ms) override { return wait_ms < 0 && !keys_.empty(); }
    KeyCode take_key() override {
        const KeyCode k = keys_.front();
        keys_.pop_front();
        return k;
    }

private:
    std::deque<KeyCode> keys_;
};

// A scratch directory holding the records file, the working directory while it lives.
class RecordsDir {
public:
    explicit RecordsDir(bool on) {
        std::string pattern = (fs::temp_directory_path() / "iicadj-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        home_ = fs::current_path();
        fs::current_path(dir_);
        if (!on) return;
        AppOptions opts;
        opts.simulate = true;
        opts.records = "rec.db";
        opts.station = "bench";
        opts.operator_name = "bench";
        if (!RecordsRun::open(opts, run_).empty()) std::abort();
    }
    ~RecordsDir() {
        run_.reset();
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_, home_;
    std::unique_ptr<RecordsRun> run_;
};

void fill_model() {
    for (int i = 0; i < kSavedItems; ++i) {
        FDATA.ADJ_Data[0][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
        FDATA.ADJ_Data[2][static_cast<std::size_t>(i)] = 255;
        FDATA.SaveADJData[static_cast<std::size_t>(i)] = 128;
    }
}

void bar_step(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    fill_model();
    SimMonitor monitor;
    VirtualPort port(monitor);
    StepKeys keys;
    set_port_backend(&port);
    set_bus_transport(&line_transport());
    set_key_source(&keys);
    RecordsDir dir(on);
    for (auto _ : state) {
        screen_reset();
        keyboard_reset();
        for (int i = 0; i < kStepsPerScreen; ++i) keys.push(keys::kRight);
        keys.push(keys::kEsc);
        luminance_adj();  // the records write one event, as the screen is left
    }
    state.counters["s_per_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStepsPerScreen), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    set_key_source(nullptr);
    set_bus_transport(nullptr);
    set_port_backend(nullptr);
}

void edid_write(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    SimMonitor monitor;
    VirtualPort port(monitor);
    set_port_backend(&port);
    set_bus_transport(&line_transport());
    RecordsDir dir(on);
    Edid edid{};
    for (std::size_t i = 0; i < edid.size(); ++i) edid[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        Edid back{};
        benchmark::DoNotOptimize(write_and_verify_edid(edid, back));
    }
    set_bus_transport(nullptr);
    set_port_backend(nullptr);
}

}  // namespace

BENCHMARK(bar_step)->ArgName("records")->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(edid_write)->ArgName("records")->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
