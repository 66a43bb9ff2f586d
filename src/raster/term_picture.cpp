/*
 * Fits a 4:3 picture into a block of terminal cells and turns it into text that places itself with
 * cursor moves. The constructor settles the kind of graphics once, and both later steps depend on
 * it. A caller first asks picture_size for the pixels to draw at, then hands the drawn picture to
 * paint with the same terminal size and block, because both work out the used cells by the same
 * sum. Without the drawing module the kind stays Symbols and paint returns an empty string.
 */
#include "raster/term_picture.h"

#include <algorithm>

namespace raster {

namespace {

// Cells of a terminal that does not say its pixels: about twice as tall as wide.
constexpr int kAssumedCellWidth = 8;
constexpr int kAssumedCellHeight = 16;
constexpr double kAspect = 4.0 / 3.0;
// Symbols need no more pixels than a few per cell.
constexpr int kSymbolPixelsAcross = 8;
constexpr int kSymbolPixelsDown = 16;

struct Cell {
    int width;
    int height;
};

Cell cell_of(const TermSize& term) {
    // The pixel size counts only when all four numbers are above zero, which also keeps the
    // divisions from dividing by zero. The division drops the remainder, and the floor of 1 covers
    // a terminal that reports fewer pixels than cells.
    if (term.pixel_width > 0 && term.pixel_height > 0 && term.cols > 0 && term.rows > 0)
        return {std::max(1, term.pixel_width / term.cols), std::max(1, term.pixel_height / term.rows)};
    return {kAssumedCellWidth, kAssumedCellHeight};
}

// The cells a 4:3 picture takes in a block of cols x rows.
void picture_cells(const Cell& cell, int cols, int rows, int& used_cols, int& used_rows) {
    const double w = cols * cell.width, h = rows * cell.height;
    // The picture is as wide as the block unless its height would then not fit. For 40 x 24 cells
    // of 8 x 16 pixels, w is 320 and h is 384, so pw is 320 and the picture takes 40 columns and
    // 240 / 16 = 15 rows.
    const double pw = std::min(w, h * kAspect);
    // At least one cell is used even when the division gives 0. The inner max keeps the upper
    // bound from falling below 1, which std::clamp requires.
    used_cols = std::clamp(static_cast<int>(pw / cell.width), 1, std::max(1, cols));
    used_rows = std::clamp(static_cast<int>(pw / kAspect / cell.height), 1, std::max(1, rows));
}

std::string move_to(int col, int row) {
    // The terminal counts from 1 and takes the row first, so column 0, row 4 becomes "5;1".
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

std::optional<TermGraphics> parse_graphics(std::string_view text) {
    if (text == "symbols") return TermGraphics::Symbols;
    if (text == "sixel") return TermGraphics::Sixels;
    if (text == "kitty") return TermGraphics::Kitty;
    return std::nullopt;
}

TermPainter::TermPainter(char** environment, std::optional<TermGraphics> forced) : forced_(forced.has_value()) {
    for (char** v = environment; v != nullptr && *v != nullptr; ++v) environment_.emplace_back(*v);
    std::string why;
    if (const Painter* p = painter(why)) kind_ = p->term_kind(environment, forced);
}

Size TermPainter::picture_size(const TermSize& term, int cols, int rows) const {
    const Cell cell = cell_of(term);
    int used_cols = 0, used_rows = 0;
    picture_cells(cell, cols, rows, used_cols, used_rows);
    // Symbols use a fixed 8 x 16 pixels a cell, whatever the real cell measures: 40 x 15 cells are
    // drawn at 320 x 240. Images use the real cell size, held within the sides a picture may have.
    if (kind_.graphics == TermGraphics::Symbols)
        return {std::max(kMinSide, used_cols * kSymbolPixelsAcross), std::max(kMinSide, used_rows * kSymbolPixelsDown)};
    return {std::clamp(used_cols * cell.width, kMinSide, kMaxSide), std::clamp(used_rows * cell.height, kMinSide, kMaxSide)};
}

std::string TermPainter::paint(const Picture& picture, const TermSize& term, int col, int row, int cols,
                               int rows) const {
    const Cell cell = cell_of(term);
    int used_cols = 0, used_rows = 0;
    picture_cells(cell, cols, rows, used_cols, used_rows);
    const int left = col + (cols - used_cols) / 2;
    const int top = row + (rows - used_rows) / 2;

    std::string why;
    const Painter* p = painter(why);
    if (p == nullptr || picture.bitmap().pixels.empty()) return {};
    std::vector<char*> environment;
    // The pointers lead into environment_, which stays unchanged during this const call. The cast
    // is there only because the table's function takes char**.
    for (const std::string& v : environment_) environment.push_back(const_cast<char*>(v.c_str()));
    environment.push_back(nullptr);
    const std::string text = p->term_text(picture.bitmap(), environment.data(), forced_, kind_,
                                          {used_cols, used_rows, cell.width, cell.height});

    if (kind_.graphics != TermGraphics::Symbols) return move_to(left, top) + text;
    // Symbols come as rows apart by line ends: each row goes to its own place.
    std::string out;
    std::size_t start = 0;
    // Stops at the used rows or when the text runs out. A last row without a line end sets end to
    // the text's size and start to one past it, which ends the loop.
    for (int r = 0; r < used_rows && start <= text.size(); ++r) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += move_to(left, top + r);
        out.append(text, start, end - start);
        start = end + 1;
    }
    return out + "\x1b[0m";
}

}  // namespace raster
