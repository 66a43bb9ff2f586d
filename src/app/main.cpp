// iicadj: process entry. Parses the options; a command runs on its own, otherwise the
// backends are wired and the system takes over.
#include <unistd.h>

#include "app/backends.h"
#include "app/line_commands.h"
#include "cli/commands.h"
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
    if (!opts.command.empty()) {
        install_line_commands();
        CommandIo io;
        io.progress = ::isatty(STDERR_FILENO) == 1;
        return run_command(opts, io, open_command_bus);
    }
    PortSetup port(opts);
    TerminalSession terminal(TerminalOptions{.ascii = opts.ascii});
    iicadj_main();
}
