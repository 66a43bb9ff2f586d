// raster: the picture of the simulated monitor's raster, drawn from a model file and the
// monitor's state file, into a PNG or SVG file or kept up to date in a terminal or a page.
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/raster_input.h"
#include "model/files.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "model/sfd.h"
#include "raster/live_view.h"
#include "raster/painter.h"
#include "raster/picture.h"
#include "raster/term_picture.h"
#include "sim/monitor_state.h"

// The process environment, declared here because POSIX leaves that to the program; cmd_raster
// hands it to the terminal view.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The model file MNT.WRK names, or "" with the reason.
std::string current_model(std::string& why) {
    // The work file is fed in a byte at a time, and the word collected from it becomes the model's
    // file name.
    FirstWord word(kWorkNameMax);
    if (!read_file_bytes(find_in_current_directory(kWorkFileName), [&](char c) { return word.feed(c); })) {
        why = std::string("no model named: give MODEL.SFD, or choose one so that ") + kWorkFileName + " names it";
        return {};
    }
    const std::string file = model_file_name(word.word());
    // The name comes from a file's contents, so it is checked before it is used as a path; one
    // that leads out of the current directory is refused.
    if (!stays_in_current_directory(file)) {
        why = std::string(kWorkFileName) + " names no model file of this directory";
        return {};
    }
    return find_in_current_directory(file);
}

// The whole text must be the number: "3" is taken, while "3x" stops before the x and is refused,
// as are "" and " 3". A number out of range is refused too but has already been put in mode, so
// callers must not use mode after false.
bool parse_mode(std::string_view text, int& mode) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mode);
    return ec == std::errc{} && end == text.data() + text.size() && mode >= 1 && mode <= kModeCount;
}

// The file a change is saved to: a link is followed, as the monitor's saves follow it.
std::string watched_path(const std::string& path) {
    // The error_code forms keep a bad path from throwing. A link whose target is missing cannot be
    // resolved, so the path is returned as given and the later read reports the trouble.
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path target = fs::canonical(path, ec);
        if (!ec) return target.string();
    }
    return path;
}

// Holds what is needed to read the picture's input again at any time; the single picture and the
// live views share it.
struct RasterRun {
    std::string model_path;
    std::string state_path;  // "" for a fresh monitor
    int mode = kDefaultRasterMode;

    // input is assigned only after both files have been read, so a failed read leaves the caller's
    // previous input whole.
    bool read(raster::RasterInput& input, std::string& why) const {
        std::vector<std::uint8_t> bytes;
        const std::array<std::size_t, 1> sizes{kSfdSize};
        if (!read_exact_file(model_path, sizes, bytes, why)) return false;
        SFD model;
        std::memcpy(&model, bytes.data(), sizeof model);
        // Without a state file this stays a newly made monitor, and the picture shows the model on
        // it.
        SimMonitor monitor;
        if (!state_path.empty() && !load_monitor_state(state_path, monitor, why)) return false;
        input = raster_input_of(model, monitor, mode);
        return true;
    }

    // Only file names are shown, without their directories: "iicadj raster  A.SFD  mon.state  mode
    // 2".
    std::string title() const {
        std::string t = "iicadj raster  " + fs::path(model_path).filename().string();
        if (!state_path.empty()) t += "  " + fs::path(state_path).filename().string();
        return t + "  mode " + std::to_string(mode);
    }
};

// What the options say must go together; "" when they do.
std::string usage_problem(const AppOptions& opts) {
    // The live view's rules are settled in this branch, which always returns; the tests after it
    // can take for granted that one picture is wanted.
    if (opts.watch) {
        if (!opts.png.empty() || !opts.svg.empty()) return "raster --watch draws live: --png and --svg are for one picture";
        if (opts.monitor_state.empty()) return "raster --watch needs --monitor-state FILE: the file it watches";
        if (!opts.graphics.empty() && !opts.html.empty()) return "raster --graphics is for the terminal, not the page";
        return {};
    }
    if (!opts.html.empty()) return "raster --html FILE is a live page: give --watch as well";
    if (!opts.graphics.empty()) return "raster --graphics is for the live view: give --watch as well";
    if (opts.png.empty() && opts.svg.empty()) return "raster needs --png FILE, --svg FILE or --watch";
    // Two pictures written to one stream could not be told apart. One of them may go there while
    // the other goes to a file.
    if (opts.png == "-" && opts.svg == "-") return "raster: only one of --png and --svg can go to standard output";
    return {};
}

// Empty bytes mean that drawing failed; this is tested before the output is opened, so an existing
// file is not replaced by an empty one.
int write_picture(CommandIo& io, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return command_error(io, kExitUsage, "cannot draw the picture for " + path);
    if (!write_output(io, path, bytes)) return command_error(io, kExitUsage, output_error(path));
    return kExitOk;
}

}  // namespace

// Options are checked first, then the painter, then the files, so a mistake on the command line is
// reported before anything is read or drawn.
int cmd_raster(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    if (const std::string problem = usage_problem(opts); !problem.empty()) return command_error(io, kExitUsage, problem);
    raster::Size size;
    if (!opts.size.empty()) {
        const std::optional<raster::Size> given = raster::parse_size(opts.size);
        if (!given)
            return command_error(io, kExitUsage, "--size wants WIDTHxHEIGHT, each " + std::to_string(raster::kMinSide) +
                                                     " to " + std::to_string(raster::kMaxSide) + " pixels (640x480)");
        size = *given;
    }
    RasterRun run;
    // Without --mode, run.mode keeps kDefaultRasterMode.
    if (!opts.mode.empty() && !parse_mode(opts.mode, run.mode))
        return command_error(io, kExitUsage, "--mode wants a display mode from 1 to " + std::to_string(kModeCount));
    // Stays empty without --graphics and is passed on that way, which is distinct from naming a
    // kind.
    std::optional<raster::TermGraphics> graphics;
    if (!opts.graphics.empty()) {
        graphics = raster::parse_graphics(opts.graphics);
        if (!graphics) return command_error(io, kExitUsage, "--graphics wants symbols, sixel or kitty");
    }
    std::string why;
    // Called here only to learn whether pictures can be drawn at all; the pointer is not kept.
    if (raster::painter(why) == nullptr) return command_error(io, kExitUsage, why);
    run.model_path = args.empty() ? current_model(why) : args[0];
    if (run.model_path.empty()) return command_error(io, kExitUsage, why);
    if (!opts.monitor_state.empty()) run.state_path = watched_path(opts.monitor_state);

    raster::RasterInput input;
    // This first read serves the live view as well: a bad file ends the command with a plain error
    // before the terminal or page is started.
    if (!run.read(input, why)) return command_error(io, kExitUsage, why);
    if (!opts.watch) {
        int status = kExitOk;
        // Both files may be asked for. The SVG is tried only if the PNG went well, so the first
        // failure sets the exit status.
        if (!opts.png.empty()) status = write_picture(io, opts.png, raster::Picture(input, size).png());
        if (status == kExitOk && !opts.svg.empty()) status = write_picture(io, opts.svg, raster::svg_of(input, size));
        return status;
    }

    raster::LiveSource source;
    // state_path is not empty here, because usage_problem refuses --watch without --monitor-state.
    source.files = {run.state_path, run.model_path};
    // The function refers to run instead of copying it, so run must outlive the view; it does, as
    // both views are called from this function.
    source.read = [&run](raster::RasterInput& in, std::string& error) { return run.read(in, error); };
    source.title = run.title();
    int status = kExitOk;
    if (!opts.html.empty()) {
        status = raster::run_page_view(source, opts.html, size, [&](const std::string& png) {
            command_progress(io, "the page " + opts.html + " shows " + png + ", drawn again at every change; Ctrl-C ends");
        }, why);
    } else {
        // The view is given raw descriptors, which bypass stdio's buffer; text still waiting there
        // would otherwise appear in the middle of the picture or after it.
        std::fflush(io.out);
        status = raster::run_terminal_view(source, ::fileno(io.in), ::fileno(io.out), environ, graphics, why);
    }
    // Both views report through status and why, so one error path serves the page and the
    // terminal.
    if (status != kExitOk) return command_error(io, status, why);
    return kExitOk;
}
