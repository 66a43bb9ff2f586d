#pragma once
// The picture in a terminal, through libchafa: sixel or kitty images where the terminal
// takes them, else Unicode block symbols in the best colours it has.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/painter.h"
#include "raster/picture.h"

namespace raster {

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
    TermGraphics graphics() const { return kind_.graphics; }

    // The pixel size to draw the picture at for a block of cols x rows cells: 4:3, as large
    // as fits.
    Size picture_size(const TermSize& term, int cols, int rows) const;
    // The picture as the terminal's text for a block of cols x rows cells at (col, row),
    // 0-based, centred in the block. It moves the cursor itself; nothing else is changed.
    std::string paint(const Picture& picture, const TermSize& term, int col, int row, int cols, int rows) const;

private:
    std::vector<std::string> environment_;  // a copy: the module reads it again at each paint
    bool forced_ = false;
    TermKind kind_;
};

}  // namespace raster
