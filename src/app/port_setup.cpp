// The bus for a run: the kind the options choose, installed for the life of a PortSetup.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/backends.h"
#include "app/bus_kinds.h"
#include "app/lost_line.h"
#include "bus/line/lpt.h"
#include "bus/transport.h"
#include "bus/waits.h"
#include "platform/hw/bus_problem.h"
#include "platform/hw/port_registers.h"
#include "platform/hw/vcd_trace.h"
#include "platform/os/exit.h"
#include "platform/os/signals.h"

namespace {
constexpr int kSetupFailed = 2;

// Long enough to read one line before the screen takes the terminal over.
constexpr std::chrono::milliseconds kReadPause{2500};
}  // namespace

void setup_failed(const std::string& why) {
    std::fprintf(stderr, "iicadj: %s\n", why.c_str());
    std::exit(kSetupFailed);
}

void report_silent_bus(const AppOptions& opts, BusWiring& wiring, const BusProblem& why) {
    wiring.unusable = why.line();
    set_bus_silence_reason(why.what, why.brief);
    if (!opts.command.empty()) return;  // the command says it, and stops there
    std::fprintf(stderr, "iicadj: the bus cannot be used: %s\n", why.line().c_str());
    std::fflush(stderr);
    if (::isatty(STDERR_FILENO) == 1) std::this_thread::sleep_for(kReadPause);
}

void BusWiring::let_go() {
    while (!owned_.empty()) owned_.pop_back();
}

struct PortSetup::Impl {
    VcdTrace trace;
    BusWiring wiring;
    std::string kind;  // the row of the bus table the options chose
    bool finished = false;
    bool screens = false;  // the screens' run, which says the bus's trouble in full at its end
    int files_status = 0;  // what finish() found: a lost trace or state file

    // The screens show a bus's trouble in brief; its whole line, with what to do, is said
    // once the terminal is back.
    void say_bus_trouble() const {
        if (!screens) return;
        if (!wiring.unusable.empty()) {
            std::fprintf(stderr, "iicadj: the bus could not be used: %s\n", wiring.unusable.c_str());
            return;
        }
        if (const BusFault fault = bus_fault(); fault.any())
            std::fprintf(stderr, "iicadj: the bus: %s\n", fault.problem.line().c_str());
        if (const std::string doubt = bus_doubt(); !doubt.empty()) std::fprintf(stderr, "iicadj: note: %s\n", doubt.c_str());
    }

    // Keeps what must outlive the run; runs once, from the exit hooks or the destructor.
    void finish() {
        if (finished) return;
        finished = true;
        files_status = 0;
        say_bus_trouble();
        set_bus_transport(nullptr);
        for (auto it = wiring.at_finish.rbegin(); it != wiring.at_finish.rend(); ++it)
            files_status = std::max(files_status, (*it)());
        set_port_backend(nullptr);
        set_lost_line_trace(nullptr);
        if (!trace.close()) {
            std::fprintf(stderr, "iicadj: %s; the trace is incomplete\n", trace.error().c_str());
            files_status = kFileNotWrittenStatus;
            raise_exit_status(kFileNotWrittenStatus);
        }
        if (wiring.release_lines) wiring.release_lines();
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
    set_bus_silence_reason("");  // a new set-up: nothing is known of this bus yet
    s.screens = opts.command.empty();
    // A slow monitor's knobs hold for every frame of the run, the screens' and the commands'.
    set_wait_factor(opts.wait_factor);
    set_frame_tries(opts.tries == 0 ? 1 : opts.tries);
    if (!opts.trace.empty()) {
        if (!s.trace.open(opts.trace)) setup_failed(s.trace.error());
        s.wiring.trace = &s.trace;
        set_lost_line_trace(&s.trace);
    }
    const BusKind& kind = bus_kind_for(opts);
    s.kind = kind.name;
    kind.open(opts, s.wiring);
    set_port_backend(s.wiring.port);
    set_bus_transport(s.wiring.transport);
    set_port_lines_in_use(s.wiring.port_lines);
    g_setup = this;
    at_program_exit(finish_at_exit);
    // A crash signal cannot wait for the exit hooks: its handler lets go of the lines itself.
    if (s.wiring.release_lines)
        set_signal_line_release([] {
            if (g_setup != nullptr && g_setup->impl_->wiring.release_lines) g_setup->impl_->wiring.release_lines();
        });
}

std::string PortSetup::kind() const { return impl_->kind; }
const std::string& PortSetup::unusable() const { return impl_->wiring.unusable; }

int PortSetup::finish() {
    impl_->finish();
    return impl_->files_status;
}

PortSetup::~PortSetup() {
    set_signal_line_release(nullptr);
    impl_->finish();
    impl_->wiring.let_go();
    if (g_setup == this) {
        g_setup = nullptr;
        drop_exit_hook(finish_at_exit);
    }
}
