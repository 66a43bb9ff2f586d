#pragma once
// Wiring of the platform backends for a real run.
#include <memory>

#include "app/options.h"

// The printer-port backend chosen by the options (ppdev, or the simulated monitor),
// installed for the life of the object.
class PortSetup {
public:
    explicit PortSetup(const AppOptions& opts);
    ~PortSetup();
    PortSetup(const PortSetup&) = delete;
    PortSetup& operator=(const PortSetup&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
