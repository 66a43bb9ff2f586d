// iicadj: process entry. Parses the options, wires the backends, hands over to the system.
#include "app/backends.h"
#include "app/options.h"
#include "platform/terminal.h"
#include "shell/app.h"

int main(int argc, char** argv) {
    AppOptions opts;
    if (int status = parse_options(argc, argv, opts); status >= 0) return status;
    PortSetup port(opts);
    TerminalSession terminal;
    iicadj_main();
}
