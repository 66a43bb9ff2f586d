#pragma once
// The records of one run: the store the options name, opened before the screens or the
// command, the session of this run (started with the first event, so a run that does
// nothing to a monitor leaves no session), the journal's recorder installed over it, and the
// session closed at every way out.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"

namespace records {
class Store;
}
class StoreRecorder;

class RecordsRun {
    struct Made {};  // only open makes one

public:
    // Opens the records the options name; nothing (and no error) when none are named. A
    // target that cannot be used gives the reason, one line, for status 2.
    static std::string open(const AppOptions& opts, std::unique_ptr<RecordsRun>& run);
    ~RecordsRun();
    RecordsRun(const RecordsRun&) = delete;
    RecordsRun& operator=(const RecordsRun&) = delete;

    records::Store& store();
    // Ends the session and sends what waits; the destructor and the exit hooks do it too.
    void close();
    // One line for stderr while the records are offline or items wait ("" when none do).
    std::string offline_line();
    // One line for stderr when a record of something done was kept nowhere ("" when none).
    std::string lost_line();

    struct Impl;
    RecordsRun(Made, std::unique_ptr<Impl> impl);

private:
    static void close_at_exit();
    std::unique_ptr<Impl> impl_;
};

// A command on the program's wiring: the records opened first (a bad target: status 2 and
// the reason, before anything else), then the command; afterwards an offline notice on err.
int run_recorded_command(const AppOptions& opts, CommandIo& io, const BusOpener& open_bus);
