#pragma once
// Commands whose work is done by a face above the commands (the production line's station,
// its units and its report): the table lists them, the wiring installs what runs them. One
// that is not installed refuses with status 2.
#include "cli/command.h"

enum class FaceCommand { Unit, Line, RecordsReport };

// Installs the function behind a face command. Installing another function over one that is
// installed is a wiring fault: it is said on stderr and the program stops.
void install_face_command(FaceCommand which, CommandFn run);
void reset_face_commands();  // for tests: none installed

int cmd_unit(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_line(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_records_report(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
