// An I2C adapter through i2c-dev: each frame one message to the display's address.
#include <cstdio>

#include "app/bus_kinds.h"
#include "bus/i2c_dev_transport.h"
#include "platform/hw/bus_discovery.h"
#include "platform/hw/i2c_dev.h"

void open_i2c_adapter(const AppOptions& opts, BusWiring& wiring) {
    if (wiring.trace != nullptr)
        std::fprintf(stderr, "iicadj: --trace records the printer-port lines; an I2C adapter has none to record\n");
    // A connector's or an adapter's name is looked up among the buses there are; i2c numbers
    // move between boots, connector names do not.
    const BusLookup bus = find_i2c_bus(opts.i2c_device);
    if (bus.path.empty()) return report_silent_bus(opts, wiring, bus.problem);
    auto& adapter = wiring.keep<I2cDevice>();
    if (!adapter.open(bus.path)) report_silent_bus(opts, wiring, adapter.problem());
    wiring.transport = &wiring.keep<I2cDevTransport>(adapter);
    wiring.port_lines = false;
    wiring.at_finish.push_back([&adapter] {
        adapter.close();
        return 0;
    });
}
