#pragma once
// The drawing itself (Cairo) and the terminal's image text (libchafa) live in a module of
// their own, loaded the first time a picture is drawn, so that a run that draws none maps
// neither library nor the many they pull in. This is the module's face: plain values in and
// out, one table of functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster/levels.h"

namespace raster {

struct Size;

// A drawn picture in memory: opaque 32-bit pixels as Cairo's images hold them, rows of
// B, G, R, A bytes (A always 255) in the machine's order, `stride` bytes a row.
struct Bitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

enum class TermGraphics { Symbols, Sixels, Kitty };

// How a terminal's description says it draws: its images and its colours.
struct TermKind {
    TermGraphics graphics = TermGraphics::Symbols;
    int colour_mode = 0;  // the module's own code for the colours it may use
};

// A block of cells for the picture: its size in cells and the size of one cell in pixels.
struct CellBlock {
    int cols = 0;
    int rows = 0;
    int cell_width = 0;
    int cell_height = 0;
};

struct Painter {
    Bitmap (*draw)(const RasterInput& input, int width, int height);
    // The file's bytes; empty when they cannot be made.
    std::vector<std::uint8_t> (*png)(const Bitmap& picture);
    std::vector<std::uint8_t> (*svg)(const RasterInput& input, int width, int height);
    // The terminal the environment describes (TERM and the variables of the known terminals);
    // `forced`, when given, is the graphics to use whatever the description says.
    TermKind (*term_kind)(char** environment, std::optional<TermGraphics> forced);
    // The picture as the terminal's text filling `block`, its symbols' rows apart by line ends.
    std::string (*term_text)(const Bitmap& picture, char** environment, bool forced, const TermKind& kind,
                             const CellBlock& block);
};

// The name the module gives its table under.
inline constexpr const char* kPainterSymbol = "iicadj_raster_painter";
// The module's file: beside the program (a build tree), or in ../lib/iicadj/modules from it
// (an installation).
inline constexpr const char* kPainterModule = "libiicadj_raster_paint.so";

// The painter, loaded once: from the program itself when it was linked in (the tests), else
// from the module beside the program or in ../lib/iicadj/modules. Nothing, with the reason, when it
// cannot be had.
const Painter* painter(std::string& why);

}  // namespace raster
