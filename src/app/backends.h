#pragma once
// Wiring of the bus for a real run.
#include <memory>

#include "cli/commands.h"
#include "cli/options.h"

// The bus the options choose (see bus_kinds.h: ppdev, i2c-dev, the simulated monitor on
// either), installed for the life of the object. A port or adapter that cannot be opened
// leaves a silent bus (said on stderr). The simulated monitor's state is saved and the trace
// closed on every way out. A monitor state or trace file that cannot be used ends the
// program with status 2 before the screen is touched.
class PortSetup final : public CommandBus {
public:
    explicit PortSetup(const AppOptions& opts);
    ~PortSetup() override;
    PortSetup(const PortSetup&) = delete;
    PortSetup& operator=(const PortSetup&) = delete;

    std::string kind() const override;
    const std::string& unusable() const override;
    // Lets go of the bus now, as the end of the run does, and says what that ended with:
    // kFileNotWrittenStatus when the trace or the monitor state could not be kept, else 0.
    int finish() override;

private:
    struct Impl;
    static void finish_at_exit();
    std::unique_ptr<Impl> impl_;
};

// Opens a PortSetup for a command: what run_command is given.
inline std::unique_ptr<CommandBus> open_command_bus(const AppOptions& opts) {
    return std::make_unique<PortSetup>(opts);
}
