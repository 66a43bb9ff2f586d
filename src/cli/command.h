#pragma once
// A command of the table: its name, synopsis, arguments and options, when it needs the bus,
// the function that runs it, and what that function is given (where to write, the bus, the
// records).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/app_options.h"

namespace records {
class Store;
}

// The bus a command talks to the monitor on, opened by its caller (the wiring) for the
// commands that use one, and let go of after the command.
class CommandBus {
public:
    virtual ~CommandBus() = default;
    // The kind of bus, as the records name it ("simulated port", "i2c-dev adapter", ...).
    virtual std::string kind() const = 0;
    // Why the bus could not be used (opened, claimed, an adapter that can carry the frames),
    // with the remedy, in one line; empty when it can be.
    virtual const std::string& unusable() const = 0;
    // Lets go of the bus: kFileNotWrittenStatus when a trace or state could not be kept, else 0.
    virtual int finish() = 0;
};
using BusOpener = std::function<std::unique_ptr<CommandBus>(const AppOptions&)>;

// Where a command writes. Results go to out, errors (one line each) to err, and progress to
// err only when `progress` is set (err is a terminal). `bus` is the open bus of a command
// that uses one; `records` the open records store, when the run has one.
struct CommandIo {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool progress = false;
    CommandBus* bus = nullptr;
    std::FILE* in = stdin;  // what a file named "-" reads
    records::Store* records = nullptr;
};

using CommandArgs = std::vector<std::string>;
using CommandFn = int (*)(const AppOptions& opts, const CommandArgs& args, CommandIo& io);

// Whether a command talks to the monitor: never, always, or only when no file is named (it
// then reads the monitor instead).
enum class BusUse : std::uint8_t { none, always, without_file };

struct Command {
    const char* name;      // its words, one space between: "eeprom dump"
    const char* synopsis;  // what follows the name in --help
    const char* summary;   // one line for --help
    int min_args;
    int max_args;
    unsigned options;      // the CommandOption bits it takes
    BusUse bus;            // when the bus backend is set up before it runs
    CommandFn run;
};
