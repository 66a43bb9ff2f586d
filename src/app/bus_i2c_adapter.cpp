// An I2C adapter through i2c-dev: each frame one message to the display's address.
#include <cstdio>

#include "app/bus_kinds.h"
#include "bus/i2c_dev_transport.h"
#include "platform/hw/i2c_dev.h"

void open_i2c_adapter(const AppOptions& opts, BusWiring& wiring) {
    if (wiring.trace != nullptr)
        std::fprintf(stderr, "iicadj: --trace records the printer-port lines; an I2C adapter has none to record\n");
    auto& adapter = wiring.keep<I2cDevice>();
    // A failed open is reported but does not stop the setup: the transport is still installed over
    // the unopened adapter.
    if (!adapter.open(i2c_device_path(opts.i2c_device))) report_silent_bus(opts, wiring, adapter.problem());
    wiring.transport = &wiring.keep<I2cDevTransport>(adapter);
    wiring.port_lines = false;
    // wiring owns the adapter, so the captured reference stays valid after this function returns.
    // The 0 reports that no file was left unwritten.
    wiring.at_finish.push_back([&adapter] {
        adapter.close();
        return 0;
    });
}
