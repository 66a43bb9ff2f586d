#pragma once
// The picture kept up to date while the monitor changes: in the terminal beside the screens,
// or as a page for a browser. Both draw once at the start and again only when one of the
// watched files changes; in between they wait without a timer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/levels.h"
#include "raster/picture.h"
#include "raster/term_picture.h"

namespace raster {

struct LiveSource {
    std::vector<std::string> files;  // a change of any of these means a new picture
    // The values as they are now; false with the reason when they cannot be read (the last
    // picture stays).
    std::function<bool(RasterInput& input, std::string& error)> read;
    std::string title;  // what the status line and the page name
};

// In the terminal on in_fd/out_fd, on the alternate screen without a cursor, sized to the
// window and drawn again when it is resized; q or Ctrl-C ends it and the terminal is left as
// it was found. `graphics`, when given, is drawn with whatever the terminal's description
// says. Returns 0, or 2 with the reason when the terminal or the watch cannot be used.
int run_terminal_view(const LiveSource& source, int in_fd, int out_fd, char** environment,
                      std::optional<TermGraphics> graphics, std::string& error);

// Writes the picture beside the page `html_path`, under the same name ending in .png, then
// the page, once; the picture is replaced at every change and the page shows the newest one
// by itself. Runs until a signal ends it. `on_ready` is told the picture's path after the first one is written.
// Returns 2 with the reason when a file cannot be written or the watch cannot be set up.
int run_page_view(const LiveSource& source, const std::string& html_path, Size size,
                  const std::function<void(const std::string& png_path)>& on_ready, std::string& error);

// The picture's file beside the page: the page's name with .png in place of its extension.
std::string page_picture_path(const std::string& html_path);
// The page's text for a picture file of that name (in the same folder).
std::string page_html(const std::string& title, const std::string& png_name);

}  // namespace raster
