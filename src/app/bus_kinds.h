#pragma once
// The kinds of bus a run can talk to the monitor on, as a table: the first row whose `when`
// holds for the options is opened. A new kind of bus is one file with its `open` and one
// row in bus_kinds.cpp.
#include <span>

#include "app/bus_wiring.h"

struct BusKind {
    const char* name;
    bool (*when)(const AppOptions& opts);
    void (*open)(const AppOptions& opts, BusWiring& wiring);
};

std::span<const BusKind> bus_kinds();
const BusKind& bus_kind_for(const AppOptions& opts);
