// The face commands' table: one function each, installed by the wiring.
#include "cli/face_commands.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "cli/command_util.h"

namespace {

constexpr std::size_t kFaceCommands = 3;
// Indexed by the value of FaceCommand, 0 to 2, with null for a slot not yet filled. The size must
// grow with the enum, or a new value would index past the end.
std::array<CommandFn, kFaceCommands> g_face{};

int run_face(FaceCommand which, const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    const CommandFn run = g_face[static_cast<std::size_t>(which)];
    if (run == nullptr) return command_error(io, kExitUsage, "this command is not part of this program's wiring");
    return run(opts, args, io);
}

}  // namespace

void install_face_command(FaceCommand which, CommandFn run) {
    CommandFn& slot = g_face[static_cast<std::size_t>(which)];
    // Installing the same function twice is accepted. A null function over an installed one counts
    // as different and aborts too, so a slot is emptied only through reset_face_commands.
    if (slot != nullptr && slot != run) {
        std::fprintf(stderr, "iicadj: a second function installed for one face command\n");
        std::abort();
    }
    slot = run;
}

void reset_face_commands() { g_face.fill(nullptr); }

int cmd_unit(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    return run_face(FaceCommand::Unit, opts, args, io);
}
int cmd_line(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    return run_face(FaceCommand::Line, opts, args, io);
}
int cmd_records_report(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    return run_face(FaceCommand::RecordsReport, opts, args, io);
}
