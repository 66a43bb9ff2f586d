#pragma once
// The command line. Global options choose the platform's backends; an optional command runs
// one job on the bus or on a model file without the screens. The system itself reads no
// arguments.
#include <string>
#include <vector>

#include "cli/app_options.h"

// Returns -1 to go on; otherwise the exit status (0 after --help/--version, 2 on a bad
// option or command, after one line on stderr and a pointer to --help).
int parse_options(int argc, char** argv, AppOptions& opts);

// -C DIR: makes each DIR in turn the working directory (each relative to the one before),
// so model files, MNT.WRK and every file named on the command line are found there, as
// make -C does. Called after parse_options and before any file is opened. Returns -1 to go
// on, or 2 after one line saying which directory could not be entered.
int enter_work_dir(const AppOptions& opts);

// The text --help prints.
std::string usage_text();

// The arguments after the command's own words.
std::vector<std::string> command_arguments(const AppOptions& opts);
