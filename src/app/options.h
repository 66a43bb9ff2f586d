#pragma once
// The command line chooses the platform's backends; the system itself reads no arguments.
#include <string>
#include <vector>

struct AppOptions {
    bool simulate = false;
    std::string port = "/dev/parport0";
    std::string monitor_state;              // --monitor-state FILE
    std::vector<std::string> sim_faults;    // --sim-fault FAULT, several allowed
    std::string trace;                      // --trace FILE.vcd
    int bus_khz = 0;                        // 0: the default speed
};

inline constexpr int kMaxBusKhz = 25;  // the fastest data-bit clock that stays in standard mode

// Returns -1 to go on; otherwise the exit status (0 after --help/--version, 2 on a bad option).
int parse_options(int argc, char** argv, AppOptions& opts);

// The usage text --help prints (and a bad option prints on stderr).
std::string usage_text();
