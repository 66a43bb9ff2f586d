/*
 * Chooses which bus a run opens by testing the options against an ordered table. bus_kind_for
 * returns the first row whose test holds, and the caller then uses that row's open function. Tests
 * overlap, so the order of the rows is part of the logic.
 */
#include "app/bus_kinds.h"

#include <array>

// The rows' open functions, one file each (bus_*.cpp).
void open_printer_port(const AppOptions& opts, BusWiring& wiring);
void open_printer_port_traced(const AppOptions& opts, BusWiring& wiring);
void open_i2c_adapter(const AppOptions& opts, BusWiring& wiring);
void open_simulated_port(const AppOptions& opts, BusWiring& wiring);
void open_simulated_adapter(const AppOptions& opts, BusWiring& wiring);

namespace {
bool simulated_adapter(const AppOptions& o) { return o.simulate && !o.i2c_device.empty(); }
// Also true when an adapter is named, so its row must stay below the simulated adapter's.
bool simulated_port(const AppOptions& o) { return o.simulate; }
bool i2c_adapter(const AppOptions& o) { return !o.i2c_device.empty(); }
bool printer_port_traced(const AppOptions& o) { return !o.trace.empty(); }
bool printer_port(const AppOptions&) { return true; }

// With simulate set and an i2c_device given, the first three rows all match and the simulated
// adapter wins. The printer port matches everything and must stay last.
const std::array kKinds{
    BusKind{"simulated adapter", simulated_adapter, open_simulated_adapter},
    BusKind{"simulated port", simulated_port, open_simulated_port},
    BusKind{"i2c-dev adapter", i2c_adapter, open_i2c_adapter},
    BusKind{"printer port, traced", printer_port_traced, open_printer_port_traced},
    BusKind{"printer port", printer_port, open_printer_port},
};
}  // namespace

std::span<const BusKind> bus_kinds() { return kKinds; }

const BusKind& bus_kind_for(const AppOptions& opts) {
    for (const BusKind& kind : kKinds)
        if (kind.when(opts)) return kind;
    return kKinds.back();  // the printer port: its `when` always holds
}
