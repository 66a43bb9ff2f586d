// The station screen needs the terminal as the screens have it: an 80x25 text view.
#include "cli/station_run.h"

#include "cli/command_util.h"
#include "station/station.h"
#include "platform/pc/screen.h"
#include "platform/term/terminal.h"

namespace {
constexpr int kTextMode = 3;  // the 80-column colour text mode the screens need
}  // namespace

int run_station(const AppOptions& opts, const line::StationSetup& setup, records::Store& store, CommandIo& io) {
    {
        TerminalSession terminal(TerminalOptions{.ascii = opts.ascii});
        if (video_mode() != kTextMode) return kExitUsage;  // the session says why as it ends
        line::run_station_screen(store, setup, {.wait_swap = opts.wait_swap});
    }
    if (const records::Status closed = store.close(); !closed.ok())
        return command_error(io, kExitUsage, "records: " + closed.error);
    return kExitOk;
}
