#include <cstdio>
#include <cstdlib>

#include "app/backends.h"
#include "platform/port_registers.h"
#include "platform/busy_wait.h"
#include "platform/exit.h"
#include "platform/ppdev.h"
#include "platform/vcd_trace.h"
#include "sim/faults.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "sim/virtual_port.h"

namespace {
constexpr int kSetupFailed = 2;

[[noreturn]] void setup_failed(const std::string& why) {
    std::fprintf(stderr, "iicadj: %s\n", why.c_str());
    std::exit(kSetupFailed);
}
}  // namespace

struct PortSetup::Impl {
    std::string state_path;
    std::unique_ptr<SimMonitor> monitor;
    std::unique_ptr<VirtualPort> virtual_port;
    std::unique_ptr<PpdevPort> ppdev;
    VcdTrace trace;
    std::unique_ptr<TracedPort> traced;
    bool finished = false;

    // Keeps what must outlive the run; runs once, from the exit hooks or the destructor.
    void finish() {
        if (finished) return;
        finished = true;
        set_port_backend(nullptr);
        if (monitor && !state_path.empty() && !save_monitor_state(state_path, *monitor))
            std::fprintf(stderr, "iicadj: cannot save monitor state %s\n", state_path.c_str());
        if (!trace.close()) {
            std::fprintf(stderr, "iicadj: %s; the trace is incomplete\n", trace.error().c_str());
            raise_exit_status(kFileNotWrittenStatus);
        }
        if (ppdev) ppdev->release();
    }
};

namespace {
PortSetup* g_setup = nullptr;
}  // namespace

void PortSetup::finish_at_exit() {
    if (g_setup != nullptr) g_setup->impl_->finish();
}

PortSetup::PortSetup(const AppOptions& opts) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    if (!opts.trace.empty() && !s.trace.open(opts.trace)) setup_failed(s.trace.error());
    PortRegisters* backend = nullptr;
    if (opts.simulate) {
        SimFaults faults;
        for (const std::string& fault_text : opts.sim_faults) {
            std::string error;
            if (!parse_sim_fault(fault_text, faults, error)) setup_failed(error);
        }
        s.monitor = std::make_unique<SimMonitor>(faults);
        s.state_path = opts.monitor_state;
        if (!s.state_path.empty()) {
            std::string error;
            if (!load_monitor_state(s.state_path, *s.monitor, error)) setup_failed(error);
        }
        s.virtual_port = std::make_unique<VirtualPort>(*s.monitor);
        if (s.trace.is_open()) s.virtual_port->attach_trace(&s.trace);
        backend = s.virtual_port.get();
    } else {
        s.ppdev = std::make_unique<PpdevPort>(opts.port, bus_unit_ns(opts.bus_khz));
        if (s.ppdev->is_open()) {
            backend = s.ppdev.get();
            if (s.trace.is_open()) {
                s.traced = std::make_unique<TracedPort>(*s.ppdev, s.trace);
                backend = s.traced.get();
            }
        } else {
            std::fprintf(stderr, "iicadj: %s; running without a printer port\n", s.ppdev->error().c_str());
        }
    }
    set_port_backend(backend);
    g_setup = this;
    at_program_exit(finish_at_exit);
}

PortSetup::~PortSetup() {
    impl_->finish();
    if (g_setup == this) g_setup = nullptr;
}
