#include "support/sim_i2c.h"

#include <gtest/gtest.h>

#include "bus/transport.h"
#include "platform/hw/port_registers.h"
#include "platform/hw/syscalls.h"

SimI2c::SimI2c(SimBus& bus, SimAdapter adapter) {
    if (adapter.path.empty()) adapter.path = kPath;
    // The adapter drives whatever port is installed, so it follows the monitor when the test
    // resets it; at the start that is this bus's.
    if (port_backend() != &bus.port()) ADD_FAILURE() << "the simulated monitor is not the installed port";
    adapter.on_port_backend = true;
    adapter_ = &kernel_.add(std::move(adapter));
    set_syscalls(&kernel_);
    if (!device_.open(adapter_->path)) ADD_FAILURE() << "cannot open the simulated adapter: " << device_.error();
    before_ = installed_bus_transport();
    set_bus_transport(&transport_);
}

SimI2c::~SimI2c() {
    set_bus_transport(before_);
    device_.close();
    set_syscalls(nullptr);
}
