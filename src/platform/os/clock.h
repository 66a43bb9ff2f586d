#pragma once
// Millisecond delays and the time they are measured on: the real clock, or a virtual one
// in tests, where a delay advances time and never sleeps.
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep_ms(unsigned ms) = 0;
    virtual std::uint64_t now_us() = 0;
};

void set_clock(Clock* clock);  // nullptr: the real clock
Clock& active_clock();

void delay_ms(unsigned ms);    // runs the wait hooks (terminal, traces), then waits
std::uint64_t now_us();
// The time the program has waited in delay_ms since it started, whatever the clock: the
// simulated bus's trace time, which must not depend on how fast the program runs.
std::uint64_t waited_us();

// The real monotonic clock; sleeps, never spins.
class RealClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override;
    std::uint64_t now_us() override;
};

// A clock that moves only when asked to sleep, and then at once: simulated time for runs
// that must not wait (benchmarks, fuzzing).
class SteppingClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override { now_ += static_cast<std::uint64_t>(ms) * 1000; }
    std::uint64_t now_us() override { return now_; }

private:
    std::uint64_t now_ = 0;
};
