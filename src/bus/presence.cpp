/*
 * Repeats the presence check on the transport in use until the display acknowledges or the
 * caller's policy ends the wait, with wait_for_display supplying a fixed policy of 2,000,000 us
 * that also gives up on a bus known to be unusable.
 */
#include "bus/presence.h"

#include "bus/transport.h"
#include "bus/waits.h"
#include "platform/os/clock.h"

int presence_chk() { return bus_transport().presence_chk(); }

Presence wait_for_presence(const PresencePolicy& policy) {
    const std::uint64_t since = now_us();
    bool silence_told = false;
    // The check runs before the tests, so even a zero deadline gets one try, and a cancel wins
    // over an expired deadline.
    while (presence_chk() != 0) {
        if (policy.cancelled && policy.cancelled()) return Presence::Cancelled;
        const std::uint64_t waited = now_us() - since;
        if (policy.deadline_us && waited >= *policy.deadline_us) return Presence::TimedOut;
        if (!silence_told && policy.on_silence && waited >= policy.silence_after_us) {
            silence_told = true;
            policy.on_silence();
        }
        protocol_wait(ProtocolWait::PresenceRetry);
    }
    return Presence::Answered;
}

bool wait_for_display() {
    const PresencePolicy policy{
        .deadline_us = static_cast<std::uint64_t>(kPresenceBoundMs) * 1000,
        .cancelled = [] { return !bus_silence_reason().empty() || bus_fault().unusable(); },
        .silence_after_us = 0,
        .on_silence = {},
    };
    return wait_for_presence(policy) == Presence::Answered;
}
