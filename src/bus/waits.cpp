#include "bus/waits.h"

#include <algorithm>
#include <cmath>

#include "platform/os/clock.h"

namespace {
double g_factor = kMinWaitFactor;
int g_tries = 1;
}  // namespace

unsigned protocol_wait_ms(ProtocolWait wait) {
    const auto base = static_cast<unsigned>(wait);
    if (g_factor == kMinWaitFactor) return base;
    // Rounded up, so a lengthened wait is never shorter than asked; the small margin keeps an
    // exact product (5 x 2.0) from rounding up past itself.
    constexpr double kMargin = 1e-9;
    return static_cast<unsigned>(std::ceil(static_cast<double>(base) * g_factor - kMargin));
}

void protocol_wait(ProtocolWait wait) { delay_ms(protocol_wait_ms(wait)); }

void set_wait_factor(double factor) { g_factor = std::clamp(factor, kMinWaitFactor, kMaxWaitFactor); }
double wait_factor() { return g_factor; }

void set_frame_tries(int tries) { g_tries = std::clamp(tries, 1, kMaxFrameTries); }
int frame_tries() { return g_tries; }

void bus_waits_reset() {
    g_factor = kMinWaitFactor;
    g_tries = 1;
}
