#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "app/backends.h"
#include "bus/i2c_dev_transport.h"
#include "bus/transport.h"
#include "platform/i2c_dev.h"
#include "platform/syscalls.h"
#include "platform/port_registers.h"
#include "platform/busy_wait.h"
#include "platform/exit.h"
#include "platform/signals.h"
#include "platform/ppdev.h"
#include "platform/vcd_trace.h"
#include "sim/faults.h"
#include "sim/kernel_i2c.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "sim/shared_state.h"
#include "sim/virtual_port.h"

namespace {
constexpr int kSetupFailed = 2;

// Long enough to read one line before the screen takes the terminal over.
constexpr std::chrono::milliseconds kReadPause{2500};

[[noreturn]] void setup_failed(const std::string& why) {
    std::fprintf(stderr, "iicadj: %s\n", why.c_str());
    std::exit(kSetupFailed);
}

// A bus that cannot be had: said on stderr, before the screen starts, and kept for the
// notice the screens show while they wait for an answer. The run goes on with a silent bus.
void report_silent_bus(const AppOptions& opts, const BusProblem& why) {
    std::fprintf(stderr, "iicadj: %s\n", why.line().c_str());
    std::fflush(stderr);
    set_bus_silence_reason(why.what);
    if (opts.command.empty() && ::isatty(STDERR_FILENO) == 1) std::this_thread::sleep_for(kReadPause);
}
}  // namespace

struct PortSetup::Impl {
    std::string state_name;  // as the technician gave it, for messages
    std::unique_ptr<SimMonitor> monitor;
    std::unique_ptr<SharedMonitorState> state;  // the state file, shared with other processes
    std::unique_ptr<VirtualPort> virtual_port;
    std::unique_ptr<PpdevPort> ppdev;
    VcdTrace trace;
    std::unique_ptr<TracedPort> traced;
    std::unique_ptr<SimI2cKernel> sim_kernel;  // the simulated adapter in front of the monitor
    std::unique_ptr<I2cDevice> adapter;
    std::unique_ptr<I2cDevTransport> i2c;
    bool finished = false;
    int files_status = 0;  // what finish() found: a lost trace or state file

    // Keeps what must outlive the run; runs once, from the exit hooks or the destructor.
    void finish() {
        if (finished) return;
        finished = true;
        files_status = 0;
        set_bus_transport(nullptr);
        if (adapter) adapter->close();
        if (sim_kernel) set_syscalls(nullptr);
        set_port_backend(nullptr);
        if (state) {
            if (!state->saved()) state->save_again();
            if (!state->sync_error().empty())
                std::fprintf(stderr, "iicadj: monitor state %s\n", state->sync_error().c_str());
            if (!state->saved()) {
                std::fprintf(stderr, "iicadj: cannot save monitor state %s: %s\n", state_name.c_str(),
                             state->save_error().c_str());
                files_status = kFileNotWrittenStatus;
                raise_exit_status(kFileNotWrittenStatus);
            }
        }
        if (!trace.close()) {
            std::fprintf(stderr, "iicadj: %s; the trace is incomplete\n", trace.error().c_str());
            files_status = kFileNotWrittenStatus;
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
        if (!opts.monitor_state.empty()) {
            std::string error;
            s.state_name = opts.monitor_state;
            const std::string path = prepare_monitor_state(opts.monitor_state, error);
            if (path.empty() || !load_monitor_state(path, *s.monitor, error)) setup_failed(error);
            // Saved once now, so the file is there whatever ends the run, then after each change.
            s.state = std::make_unique<SharedMonitorState>(path, s.state_name, *s.monitor);
            if (!s.state->start(error)) setup_failed(error);
        }
        s.virtual_port = std::make_unique<VirtualPort>(*s.monitor);
        if (s.trace.is_open()) s.virtual_port->attach_trace(&s.trace);
        backend = s.virtual_port.get();
        if (!opts.i2c_device.empty()) {
            // The monitor behind a simulated i2c-dev adapter: the program takes the adapter's
            // path, the adapter clocks each message onto the virtual port's lines.
            s.sim_kernel = std::make_unique<SimI2cKernel>();
            s.sim_kernel->add(SimAdapter{.path = i2c_device_path(opts.i2c_device), .on_port_backend = true});
            set_syscalls(s.sim_kernel.get());
        }
    } else if (!opts.i2c_device.empty()) {
        if (s.trace.is_open())
            std::fprintf(stderr, "iicadj: --trace records the printer-port lines; an I2C adapter has none to record\n");
    } else {
        s.ppdev = std::make_unique<PpdevPort>(opts.port, bus_unit_ns(opts.bus_khz));
        if (s.ppdev->is_open()) {
            backend = s.ppdev.get();
            if (s.trace.is_open()) {
                s.traced = std::make_unique<TracedPort>(*s.ppdev, s.trace);
                backend = s.traced.get();
            }
        } else {
            report_silent_bus(opts, s.ppdev->problem());
        }
    }
    set_port_backend(backend);
    if (!opts.i2c_device.empty()) {
        s.adapter = std::make_unique<I2cDevice>();
        if (!s.adapter->open(i2c_device_path(opts.i2c_device))) report_silent_bus(opts, s.adapter->problem());
        s.i2c = std::make_unique<I2cDevTransport>(*s.adapter);
        set_bus_transport(s.i2c.get());
    }
    g_setup = this;
    at_program_exit(finish_at_exit);
    // A crash signal cannot wait for the exit hooks: its handler lets go of the lines itself.
    if (s.ppdev && s.ppdev->is_open())
        set_signal_line_release([] {
            if (g_setup != nullptr && g_setup->impl_->ppdev) g_setup->impl_->ppdev->release();
        });
}

int PortSetup::finish() {
    impl_->finish();
    return impl_->files_status;
}

PortSetup::~PortSetup() {
    set_signal_line_release(nullptr);
    impl_->finish();
    if (g_setup == this) g_setup = nullptr;
}
