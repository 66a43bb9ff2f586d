/*
 * The keeper registered with the signal code picks its destination afresh at each call, so the
 * trace may be set or cleared after the keeper is installed.
 */
#include "app/lost_line.h"

#include <syslog.h>

#include <string>
#include <string_view>

#include "journal/journal.h"
#include "platform/hw/vcd_trace.h"
#include "platform/os/signals.h"

namespace {

// Borrowed, not owned: it must be cleared before the trace is destroyed, because keep_line
// dereferences it.
VcdTrace* g_trace = nullptr;

void keep_line(std::string_view text) {
    const std::string line(text);
    if (journal::recording()) {
        journal::record_note(line);
        return;
    }
    if (g_trace != nullptr && g_trace->is_open()) {
        g_trace->add_note(line);
        return;
    }
    ::openlog("iicadj", LOG_PID, LOG_USER);
    ::syslog(LOG_WARNING, "%s", line.c_str());
    ::closelog();
}

}  // namespace

void install_lost_line_keeper() { set_signal_note_keeper(keep_line); }

void set_lost_line_trace(VcdTrace* trace) { g_trace = trace; }
