#pragma once
// The presence wait: presence checks until the display acknowledges its address, 50 ms
// between tries (lengthened by the wait factor). Every caller waits the same way; what differs is its policy: how long it
// may wait, what ends the wait early, and what it does when the display stays silent.
#include <cstdint>
#include <functional>
#include <optional>

// One presence check on the transport in use: 0 when the display acknowledged.
int presence_chk();

struct PresencePolicy {
    // No answer within this long ends the wait (a command); none: wait until one comes or
    // the wait is cancelled (the screens).
    std::optional<std::uint64_t> deadline_us;
    // Asked before every retry; true ends the wait (Esc on the screens).
    std::function<bool()> cancelled;
    // Called once when the display has not answered for silence_after_us.
    std::uint64_t silence_after_us = 0;
    std::function<void()> on_silence;
};

enum class Presence { Answered, Cancelled, TimedOut };

Presence wait_for_presence(const PresencePolicy& policy);

// The wait of a run without a technician to press Esc (a command, a line's unit): presence
// checks for at most kPresenceBoundMs, so the run ends when no monitor is there, and none at
// all on a bus known to be silent or unusable (a port that could not be opened, an adapter
// gone). True when the display answered.
inline constexpr unsigned kPresenceBoundMs = 2000;
bool wait_for_display();
