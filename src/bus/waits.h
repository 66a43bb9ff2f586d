#pragma once
// The waits the protocol mandates around its frames, each by name, and the two knobs a slow
// or marginal monitor needs: a factor that lengthens every one of these waits (the screens
// and the commands alike), and how many times a frame the display refused is sent.
#include <cstdint>

enum class ProtocolWait : unsigned {
    Settle = 5,          // after the stop of a presence check or a Set-VCP frame
    ValueFrame = 30,     // after each value frame of an adjustment screen, and a service frame
    PresenceRetry = 50,  // between two presence checks
    WriteSettle = 50,    // after each 16-byte memory-write frame
    ReadPause = 100,     // between a read request and its block read
    ServiceSettle = 100, // after the EEPROM clear and the self raster, and the clear's result line
    ResultShow = 500,    // a service command's result line stays this long
};

// The wait's length in milliseconds, lengthened by the factor (rounded up).
unsigned protocol_wait_ms(ProtocolWait wait);
// delay_ms of that length.
void protocol_wait(ProtocolWait wait);

inline constexpr double kMinWaitFactor = 1.0;
inline constexpr double kMaxWaitFactor = 10.0;
// 1 (the default) keeps every wait as the protocol gives it; the value is clamped to 1-10.
void set_wait_factor(double factor);
double wait_factor();

// How many times a frame is sent while the display refuses it: 1 (the default) sends it once.
inline constexpr int kMaxFrameTries = 10;
void set_frame_tries(int tries);
int frame_tries();

// Sends a frame through send() until it is taken or the tries are used up; send returns the
// number of bytes refused. Returns the last try's count (0: taken).
template <typename Send>
int send_with_tries(Send&& send) {
    int refused = send();
    for (int tried = 1; refused != 0 && tried < frame_tries(); ++tried) refused = send();
    return refused;
}

// Both knobs back to their defaults (the start of a run, tests).
void bus_waits_reset();
