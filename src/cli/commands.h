#pragma once
// The commands `iicadj COMMAND [ARG]...` runs instead of the screens: one table, from which
// the parser checks a command line and --help lists the commands.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace records {
class Store;
}

// The bus a command talks to the monitor on, opened by its caller (the wiring) for the
// commands that use one, and let go of after the command.
class CommandBus {
public:
    virtual ~CommandBus() = default;
    // The frames travel over an I2C adapter, whose lines the program cannot read.
    virtual bool on_adapter() const = 0;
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

std::span<const Command> command_table();

// The command named by the first words of `words`, or nullptr; `used` says how many words
// its name took. `group` is set when the first word names a group of commands (such as
// "eeprom") but the words after it name none of them.
const Command* find_command(const std::vector<std::string>& words, int& used, bool& group);

// The names of the commands of a group, for a usage error ("dump, backup, restore").
std::string commands_of_group(const std::string& group);

// Runs the command the options name, with the bus open_bus sets up when it needs one, and
// returns the exit status.
int run_command(const AppOptions& opts, CommandIo& io, const BusOpener& open_bus);

// Flushes out; when what was written there did not all get out (a full disk, a closed
// pipe), says so on err and returns kExitUsage, else status. A status of kExitUsage has
// had its one line said already.
int checked_output(std::FILE* out, std::FILE* err, int status);
// Writes text to out and flushes it; when it did not all get out, as checked_output. A text
// longer than the stream's buffer goes out in the write itself, so the reason is known here.
int put_whole(std::FILE* out, std::FILE* err, std::string_view text, int status);
// What checked_output says and returns when the output was lost for the reason why (errno).
int output_lost(std::FILE* err, int why, int status);
