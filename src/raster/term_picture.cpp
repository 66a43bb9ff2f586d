#include "raster/term_picture.h"

#include <chafa.h>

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
    if (term.pixel_width > 0 && term.pixel_height > 0 && term.cols > 0 && term.rows > 0)
        return {std::max(1, term.pixel_width / term.cols), std::max(1, term.pixel_height / term.rows)};
    return {kAssumedCellWidth, kAssumedCellHeight};
}

// The cells a 4:3 picture takes in a block of cols x rows.
void picture_cells(const Cell& cell, int cols, int rows, int& used_cols, int& used_rows) {
    const double w = cols * cell.width, h = rows * cell.height;
    const double pw = std::min(w, h * kAspect);
    used_cols = std::clamp(static_cast<int>(pw / cell.width), 1, std::max(1, cols));
    used_rows = std::clamp(static_cast<int>(pw / kAspect / cell.height), 1, std::max(1, rows));
}

std::string move_to(int col, int row) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

void TermPainter::Release::operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }

std::optional<TermGraphics> parse_graphics(std::string_view text) {
    if (text == "symbols") return TermGraphics::Symbols;
    if (text == "sixel") return TermGraphics::Sixels;
    if (text == "kitty") return TermGraphics::Kitty;
    return std::nullopt;
}

TermPainter::TermPainter(char** environment, std::optional<TermGraphics> forced)
    : info_(chafa_term_db_detect(chafa_term_db_get_default(), environment)) {
    ChafaTermInfo* info = info_.get();
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        colour_mode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        colour_mode_ = CHAFA_CANVAS_MODE_INDEXED_240;
    else
        colour_mode_ = CHAFA_CANVAS_MODE_INDEXED_16;
    if (forced) {
        // The image sequences the terminal's description lacks, from the ones every kind takes.
        ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        chafa_term_info_supplement(info, fallback);
        chafa_term_info_unref(fallback);
        graphics_ = *forced;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        graphics_ = TermGraphics::Kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        graphics_ = TermGraphics::Sixels;
    }
}

Size TermPainter::picture_size(const TermSize& term, int cols, int rows) const {
    const Cell cell = cell_of(term);
    int used_cols = 0, used_rows = 0;
    picture_cells(cell, cols, rows, used_cols, used_rows);
    if (graphics_ == TermGraphics::Symbols)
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

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, used_cols, used_rows);
    chafa_canvas_config_set_cell_geometry(config, cell.width, cell.height);
    chafa_canvas_config_set_canvas_mode(config, static_cast<ChafaCanvasMode>(colour_mode_));
    const ChafaPixelMode pixels = graphics_ == TermGraphics::Kitty    ? CHAFA_PIXEL_MODE_KITTY
                                  : graphics_ == TermGraphics::Sixels ? CHAFA_PIXEL_MODE_SIXELS
                                                                      : CHAFA_PIXEL_MODE_SYMBOLS;
    chafa_canvas_config_set_pixel_mode(config, pixels);
    if (pixels == CHAFA_PIXEL_MODE_SYMBOLS) {
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
    }
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_PREMULTIPLIED, picture.data(), picture.width(),
                                 picture.height(), picture.stride());
    GString* printed = chafa_canvas_print(canvas, info_.get());
    const std::string text(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);

    if (pixels != CHAFA_PIXEL_MODE_SYMBOLS) return move_to(left, top) + text;
    // Symbols come as rows apart by line ends: each row goes to its own place.
    std::string out;
    std::size_t start = 0;
    for (int r = 0; r < used_rows && start <= text.size(); ++r) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += move_to(left, top + r);
        out.append(text, start, end - start);
        start = end + 1;
    }
    return out + "\x1b[0m";
}

}  // namespace raster
