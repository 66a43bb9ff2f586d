/*
 * Sends delays and time queries to the installed clock, or to the real one when none is set, and
 * adds up the requested delays separately.
 */
#include "platform/os/clock.h"

#include <chrono>
#include <thread>

#include "platform/os/wait_hooks.h"

namespace {
RealClock g_real;
Clock* g_clock = nullptr;
std::uint64_t g_waited_us = 0;
constexpr std::uint64_t kUsPerMs = 1000;
}  // namespace

void set_clock(Clock* c) { g_clock = c; }
Clock& active_clock() { return g_clock != nullptr ? *g_clock : g_real; }

void delay_ms(unsigned ms) {
    // The hooks run before the total grows, so a hook that reads waited_us() does not yet see this
    // delay.
    run_wait_hooks();
    g_waited_us += ms * kUsPerMs;
    active_clock().sleep_ms(ms);
}

std::uint64_t waited_us() { return g_waited_us; }

std::uint64_t now_us() { return active_clock().now_us(); }

void RealClock::sleep_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint64_t RealClock::now_us() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
