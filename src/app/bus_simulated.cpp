// The built-in simulated monitor on a virtual printer port, or behind a simulated i2c-dev
// adapter whose far side clocks each message onto the virtual port's lines.
#include <cstdio>

#include "app/bus_kinds.h"
#include "bus/i2c_dev_transport.h"
#include "bus/line/line_transport.h"
#include "platform/hw/bus_discovery.h"
#include "platform/hw/i2c_dev.h"
#include "platform/hw/syscalls.h"
#include "platform/os/exit.h"
#include "sim/faults.h"
#include "sim/kernel_i2c.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "sim/shared_state.h"
#include "sim/virtual_port.h"

namespace {

SimMonitor& open_monitor(const AppOptions& opts, BusWiring& wiring) {
    SimFaults faults;
    for (const std::string& fault_text : opts.sim_faults) {
        std::string error;
        if (!parse_sim_fault(fault_text, faults, error)) setup_failed(error);
    }
    auto& monitor = wiring.keep<SimMonitor>(faults);
    if (!opts.monitor_state.empty()) {
        // The state file, shared with every other process on it: loaded and saved once now, so
        // it is there whatever ends the run, then kept up to date after every change.
        std::string error;
        const std::string path = prepare_monitor_state(opts.monitor_state, error);
        if (path.empty() || !load_monitor_state(path, monitor, error)) setup_failed(error);
        auto& state = wiring.keep<SharedMonitorState>(path, opts.monitor_state, monitor);
        if (!state.start(error)) setup_failed(error);
        // Each run switches the monitor on with the memory the file keeps.
        monitor.power_on();
        wiring.at_finish.push_back([&state, name = opts.monitor_state] {
            if (!state.saved()) state.save_again();
            if (!state.sync_error().empty())
                std::fprintf(stderr, "iicadj: monitor state %s\n", state.sync_error().c_str());
            if (state.saved()) return 0;
            std::fprintf(stderr, "iicadj: cannot save monitor state %s: %s\n", name.c_str(),
                         state.save_error().c_str());
            raise_exit_status(kFileNotWrittenStatus);
            return kFileNotWrittenStatus;
        });
    }
    auto& port = wiring.keep<VirtualPort>(monitor);
    if (wiring.trace != nullptr) port.attach_trace(wiring.trace);
    wiring.port = &port;
    return monitor;
}

}  // namespace

void open_simulated_port(const AppOptions& opts, BusWiring& wiring) {
    open_monitor(opts, wiring);
    wiring.transport = &line_transport();
}

void open_simulated_adapter(const AppOptions& opts, BusWiring& wiring) {
    open_monitor(opts, wiring);
    // The simulated adapter, named as a graphics card's would be: by its number, its path,
    // its connector (card0-VGA-1, VGA-1) or its name.
    const std::vector<FoundBus> simulated{{.printer_port = false,
                                           .number = 0,
                                           .path = i2c_device_path("0"),
                                           .name = "iicadj simulated adapter",
                                           .connectors = {"card0-VGA-1"}}};
    const BusLookup bus = find_i2c_bus(opts.i2c_device, simulated);
    if (bus.path.empty()) return report_silent_bus(opts, wiring, bus.problem);
    const std::string& path = bus.path;
    auto& kernel = wiring.keep<SimI2cKernel>();
    kernel.add(SimAdapter{.path = path, .on_port_backend = true});
    set_syscalls(&kernel);
    auto& adapter = wiring.keep<I2cDevice>();
    if (!adapter.open(path)) report_silent_bus(opts, wiring, adapter.problem());
    wiring.transport = &wiring.keep<I2cDevTransport>(adapter);
    wiring.port_lines = false;
    wiring.at_finish.push_back([&adapter] {
        adapter.close();
        set_syscalls(nullptr);
        return 0;
    });
}
