// CPU time of the bus through the line driver and the simulated monitor: one Set-VCP frame,
// and one memory-read frame with its 128-byte block read.
#include <benchmark/benchmark.h>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "platform/hw/port_registers.h"
#include "platform/os/clock.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"

namespace {


struct SimSetup {
    SteppingClock clock;
    SimMonitor monitor;
    VirtualPort port{monitor};
    SimSetup() {
        set_clock(&clock);
        set_port_backend(&port);
    }
    ~SimSetup() {
        set_port_backend(nullptr);
        set_clock(nullptr);
    }
};

void BM_SetVcpFrame(benchmark::State& state) {
    SimSetup sim;
    std::uint8_t value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(set_vcp(0x10, value++));
    state.counters["frames_taken"] = static_cast<double>(sim.monitor.frames().size());
}
BENCHMARK(BM_SetVcpFrame);

void BM_BlockRead128(benchmark::State& state) {
    SimSetup sim;
    for (auto _ : state) {
        std::uint8_t sum = 0x6E;
        IIC_START(0x6E);
        for (std::uint8_t b : {0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80}) {
            IIC_SEND(b);
            sum ^= b;
        }
        IIC_SEND(sum);
        IIC_STOP();
        int last = 0;
        block_read([&](int, int b) { last = b; });
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_BlockRead128);

}  // namespace

BENCHMARK_MAIN();
