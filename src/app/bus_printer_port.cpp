// The printer port through ppdev, with or without a trace of its lines.
#include "app/bus_kinds.h"
#include "bus/line/line_transport.h"
#include "platform/hw/busy_wait.h"
#include "platform/hw/ppdev.h"
#include "platform/hw/traced_port.h"

namespace {
// Returns null when the port cannot be opened; the problem is then reported and wiring.port stays
// unset, though the line transport is already installed.
PpdevPort* open_port(const AppOptions& opts, BusWiring& wiring) {
    auto& port = wiring.keep<PpdevPort>(opts.port, bus_unit_ns(opts.bus_khz));
    wiring.transport = &line_transport();
    if (!port.is_open()) {
        report_silent_bus(opts, wiring, port.problem());
        return nullptr;
    }
    wiring.port = &port;
    wiring.release_lines = [&port] { port.release(); };
    return &port;
}
}  // namespace

void open_printer_port(const AppOptions& opts, BusWiring& wiring) { open_port(opts, wiring); }

void open_printer_port_traced(const AppOptions& opts, BusWiring& wiring) {
    // Replaces the installed port with a tracing wrapper around it, while release_lines still acts
    // on the real port. wiring.trace must not be null here.
    if (PpdevPort* port = open_port(opts, wiring)) wiring.port = &wiring.keep<TracedPort>(*port, *wiring.trace);
}
