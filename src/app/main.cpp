// iicadj: process entry. Parses the options; a command runs on its own, otherwise the
// backends are wired and the system takes over.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/backends.h"
#include "app/lost_line.h"
#include "app/records_run.h"
#include "cli/commands.h"
#include "cli/command_util.h"
#include "cli/options.h"
#include "platform/os/signals.h"
#include "platform/term/terminal.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    AppOptions opts;
    if (int status = parse_options(argc, argv, opts); status >= 0) return checked_output(stdout, stderr, status);
    if (int status = enter_work_dir(opts); status >= 0) return status;
    // Until the screens take the terminal, and for a whole command: a signal ends the run at
    // once without a half-written file.
    install_command_signal_handlers();
    install_lost_line_keeper();
    if (!opts.command.empty()) {
        CommandIo io;
        io.progress = ::isatty(STDERR_FILENO) == 1;
        return run_recorded_command(opts, io, open_command_bus);
    }
    // The records are opened before the screen: a target that cannot be used ends the start.
    std::unique_ptr<RecordsRun> records;
    if (std::string error = RecordsRun::open(opts, records); !error.empty()) {
        std::fprintf(stderr, "iicadj: %s\n", error.c_str());
        return kExitUsage;
    }
    PortSetup port(opts);
    TerminalSession terminal(TerminalOptions{.ascii = opts.ascii});
    iicadj_main();
}
