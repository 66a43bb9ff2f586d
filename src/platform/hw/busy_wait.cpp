/*
 * Measures what one clock read costs, then waits out a unit by polling the steady clock;
 * bus_unit_ns turns a bit rate into a unit length.
 */
#include "platform/hw/busy_wait.h"

#include <algorithm>
#include <chrono>

namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr auto kCalibration = std::chrono::milliseconds(2);
constexpr unsigned kUnitsPerBit = 10;
constexpr unsigned kNsPerKhzPeriod = 1'000'000;  // one period of 1 kHz in ns
}  // namespace

BusyWait::BusyWait(unsigned unit_ns) : unit_ns_(std::max(unit_ns, kMinUnitNs)) {
    const auto start = SteadyClock::now();
    std::uint64_t reads = 0;
    auto now = start;
    while (now - start < kCalibration) {
        now = SteadyClock::now();
        ++reads;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
    clock_cost_ns_ = reads > 0 ? static_cast<unsigned>(static_cast<std::uint64_t>(ns) / reads) : 0;
}

void BusyWait::wait() const {
    // The min keeps the unsigned subtraction from wrapping when a clock read costs more than the
    // unit.
    const auto deadline = SteadyClock::now() + std::chrono::nanoseconds(unit_ns_ - std::min(unit_ns_, clock_cost_ns_));
    while (SteadyClock::now() < deadline) {
    }
}

unsigned bus_unit_ns(int khz) {
    if (khz <= 0) return BusyWait::kMinUnitNs;
    // 10 kHz gives 1000000 / (10 * 10) = 10000 ns; from 25 kHz up the 4000 ns floor applies.
    return std::max(kNsPerKhzPeriod / (static_cast<unsigned>(khz) * kUnitsPerBit), BusyWait::kMinUnitNs);
}
