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

#include "cli/command.h"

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
