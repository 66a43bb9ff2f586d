#pragma once
// What a bus kind sets up for a run: the objects it made (kept until the end, let go of in
// reverse order), the port backend and the transport to install, and what the end of the
// run must do with them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"

class BusTransport;
class PortRegisters;
class VcdTrace;

struct BusWiring {
    VcdTrace* trace = nullptr;           // the open --trace file, or nullptr
    PortRegisters* port = nullptr;       // installed as the port backend; nullptr: no port
    BusTransport* transport = nullptr;   // installed as the transport; nullptr: a silent bus
    bool port_lines = true;              // the frames travel on the printer-port lines
    std::function<void()> release_lines; // lets go of a real port's lines, also from a crash handler
    // Run at the end, newest first: each returns a status at least kFileNotWrittenStatus
    // when a file it was to keep (the monitor state) could not be written, else 0.
    std::vector<std::function<int()>> at_finish;
    // Why the bus cannot be used, with the remedy, in one line; empty: it can.
    std::string unusable;

    template <typename T, typename... Args>
    T& keep(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        owned_.push_back(object);
        return *object;
    }
    void let_go();  // the objects, newest first

private:
    std::vector<std::shared_ptr<void>> owned_;
};

// A bus that cannot be had: kept for the notice the screens show while they wait for an
// answer, and for a command, which stops with it (status 3). The screens' start says it on
// stderr first, as the bus's fault, and goes on with a silent bus.
struct BusProblem;
void report_silent_bus(const AppOptions& opts, BusWiring& wiring, const BusProblem& why);
// A file the run cannot use (a trace, a fault, a monitor state): the start ends, status 2.
[[noreturn]] void setup_failed(const std::string& why);
