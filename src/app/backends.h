#pragma once
// Wiring of the platform backends for a real run.
#include <memory>

#include "cli/options.h"

// The printer-port backend chosen by the options (ppdev, or the simulated monitor),
// installed for the life of the object. A port that cannot be opened or claimed leaves the
// bus without a port (reported by the system at start-up). The simulated monitor's state
// is saved and the trace closed on every way out. A monitor state or trace file that
// cannot be used ends the program with status 2 before the screen is touched.
class PortSetup {
public:
    explicit PortSetup(const AppOptions& opts);
    ~PortSetup();
    PortSetup(const PortSetup&) = delete;
    PortSetup& operator=(const PortSetup&) = delete;

    // Lets go of the bus now, as the end of the run does, and says what that ended with:
    // kFileNotWrittenStatus when the trace or the monitor state could not be kept, else 0.
    int finish();

private:
    struct Impl;
    static void finish_at_exit();
    std::unique_ptr<Impl> impl_;
};
