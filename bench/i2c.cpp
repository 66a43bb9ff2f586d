// The frames over i2c-dev beside the line-level master, on the program's own wiring
// (--simulate, and --simulate --i2c: the simulated monitor behind the simulated kernel
// adapter).
//   BM_SetVcp/0 and /1: CPU per Set-VCP frame on the lines and through the adapter (the
//     adapter's far side clocks the frame onto the same simulated lines).
//   BM_SetVcpSeamOnly: CPU per Set-VCP frame of the i2c-dev transport and device alone, on a
//     kernel that takes every message at once: what the transport itself costs.
//   BM_EdidWriteVerify/0 and /1: wall time of the EDID write and verify on the real clock,
//     as a ratio to the waits it must make (505 ms).
#include <benchmark/benchmark.h>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "app/backends.h"
#include "cli/options.h"
#include "bus/frames.h"
#include "bus/i2c_dev_transport.h"
#include "bus/transport.h"
#include "eeprom/eeprom.h"
#include "platform/os/clock.h"
#include "platform/hw/i2c_dev.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/hw/syscalls.h"
#include "queued_keys.h"
#include "transfer_waits.h"

namespace {

AppOptions wiring(bool over_i2c) {
    AppOptions opts;
    opts.simulate = true;
    if (over_i2c) opts.i2c_device.assign(1, '3');  // /dev/i2c-3
    opts.command = {"bench"};  // no pause before a screen: there is none
    return opts;
}

void BM_SetVcp(benchmark::State& state) {
    SteppingClock clock;
    set_clock(&clock);
    {
        PortSetup bus(wiring(state.range(0) != 0));
        std::uint8_t value = 0;
        int taken = 0;
        for (auto _ : state) taken += set_vcp(0x10, value++);
        state.counters["taken"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
    }
    set_clock(nullptr);
}
BENCHMARK(BM_SetVcp)->Arg(0)->Arg(1);

// A kernel whose one adapter takes every message at once.
class AcceptingKernel final : public Syscalls {
public:
    int open(const char*, int) override { return kFd; }
    int close(int) override { return 0; }
    int ioctl(int, unsigned long request, void* arg) override {
        if (request == I2C_FUNCS) *static_cast<unsigned long*>(arg) = I2C_FUNC_I2C;
        if (request == I2C_RDWR) return static_cast<int>(static_cast<i2c_rdwr_ioctl_data*>(arg)->nmsgs);
        return 0;
    }
    ssize_t read(int, void*, std::size_t n) override { return static_cast<ssize_t>(n); }
    ssize_t write(int, const void*, std::size_t n) override { return static_cast<ssize_t>(n); }
    void arm_alarm(unsigned) override {}
    void disarm_alarm() override {}

private:
    static constexpr int kFd = 900;
};

void BM_SetVcpSeamOnly(benchmark::State& state) {
    SteppingClock clock;
    AcceptingKernel kernel;
    set_clock(&clock);
    set_syscalls(&kernel);
    {
        I2cDevice device;
        device.open("/dev/i2c-3");
        I2cDevTransport transport(device);
        set_bus_transport(&transport);
        std::uint8_t value = 0;
        for (auto _ : state) benchmark::DoNotOptimize(set_vcp(0x10, value++));
        set_bus_transport(nullptr);
    }
    set_syscalls(nullptr);
    set_clock(nullptr);
}
BENCHMARK(BM_SetVcpSeamOnly);

void BM_EdidWriteVerify(benchmark::State& state) {
    set_clock(nullptr);
    QueuedKeys keys;
    set_key_source(&keys);
    double total_ms = 0;
    {
        PortSetup bus(wiring(state.range(0) != 0));
        for (auto _ : state) {
            screen_reset();
            keyboard_reset();
            keys.push(keys::kEnter);
            const auto start = std::chrono::steady_clock::now();
            qz4_edid();
            const auto end = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            total_ms += ms;
            state.SetIterationTime(ms / 1000.0);
        }
    }
    state.counters["ratio"] = total_ms / (kEdidWaitsMs * static_cast<double>(state.iterations()));
    set_key_source(nullptr);
}
BENCHMARK(BM_EdidWriteVerify)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
