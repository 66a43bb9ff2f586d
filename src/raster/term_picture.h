#pragma once
// The picture in a terminal, through libchafa: sixel or kitty images where the terminal
// takes them, else Unicode block symbols in the best colours it has.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "raster/picture.h"

typedef struct ChafaTermInfo ChafaTermInfo;

namespace raster {

enum class TermGraphics { Symbols, Sixels, Kitty };
// "symbols", "sixel" or "kitty".
std::optional<TermGraphics> parse_graphics(std::string_view text);

// The terminal's size in cells and, where it says, in pixels (0 when it does not).
struct TermSize {
    int cols = 80;
    int rows = 24;
    int pixel_width = 0;
    int pixel_height = 0;
};

class TermPainter {
public:
    // The terminal as the environment describes it (TERM and the variables of the known
    // terminals); `forced`, when given, is used whatever the terminal is said to have.
    explicit TermPainter(char** environment, std::optional<TermGraphics> forced = std::nullopt);
    TermGraphics graphics() const { return graphics_; }

    // The pixel size to draw the picture at for a block of cols x rows cells: 4:3, as large
    // as fits.
    Size picture_size(const TermSize& term, int cols, int rows) const;
    // The picture as the terminal's text for a block of cols x rows cells at (col, row),
    // 0-based, centred in the block. It moves the cursor itself; nothing else is changed.
    std::string paint(const Picture& picture, const TermSize& term, int col, int row, int cols, int rows) const;

private:
    struct Release {
        void operator()(ChafaTermInfo* info) const;
    };
    std::unique_ptr<ChafaTermInfo, Release> info_;
    TermGraphics graphics_ = TermGraphics::Symbols;
    int colour_mode_ = 0;  // a ChafaCanvasMode
};

}  // namespace raster
