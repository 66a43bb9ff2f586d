/*
 * Turns a Bitmap into the text that makes a terminal show it. term_kind first picks the colour
 * mode and the kind of graphics from the terminal's description, or takes the graphics the caller
 * forces; term_text then sets up a chafa canvas with that choice and prints it. Both build the
 * terminal's description anew from the environment, so they should be given the same one.
 */
#include "raster/paint/chafa_paint.h"

#include <chafa.h>

#include <memory>

namespace raster::paint {

namespace {

// Lets unique_ptr drop the reference, so each return path releases the description.
struct InfoRelease {
    void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
using TermInfo = std::unique_ptr<ChafaTermInfo, InfoRelease>;

// The terminal as its description says it, with the image sequences every kind takes added
// when the graphics were told rather than found.
TermInfo term_info(char** environment, bool forced) {
    TermInfo info(chafa_term_db_detect(chafa_term_db_get_default(), environment));
    if (forced) {
        ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        // Supplementing fills in sequences the description lacks. Without it, forced graphics on a
        // terminal not known to take them would have no sequences to be printed with.
        chafa_term_info_supplement(info.get(), fallback);
        chafa_term_info_unref(fallback);
    }
    return info;
}

}  // namespace

TermKind term_kind(char** environment, std::optional<TermGraphics> forced) {
    // Asked without the fallback: its added sequences would make the checks below report abilities
    // the terminal's own description does not claim.
    const TermInfo info = term_info(environment, false);
    TermKind kind;
    // The richest mode is tried first: direct colour, then 256 colours, then 16 when neither
    // sequence is known.
    if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        kind.colour_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        kind.colour_mode = CHAFA_CANVAS_MODE_INDEXED_240;
    else
        kind.colour_mode = CHAFA_CANVAS_MODE_INDEXED_16;
    // A forced choice skips detection; otherwise Kitty is preferred to Sixels. When neither is
    // found, graphics keeps the default of TermKind.
    if (forced)
        kind.graphics = *forced;
    else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        kind.graphics = TermGraphics::Kitty;
    else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS))
        kind.graphics = TermGraphics::Sixels;
    return kind;
}

std::string term_text(const Bitmap& picture, char** environment, bool forced, const TermKind& kind,
                      const CellBlock& block) {
    const TermInfo info = term_info(environment, forced);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    // The block's size in cells and the size of a cell in pixels together tell chafa how large an
    // image is and in what proportions.
    chafa_canvas_config_set_geometry(config, block.cols, block.rows);
    chafa_canvas_config_set_cell_geometry(config, block.cell_width, block.cell_height);
    chafa_canvas_config_set_canvas_mode(config, static_cast<ChafaCanvasMode>(kind.colour_mode));
    const ChafaPixelMode pixels = kind.graphics == TermGraphics::Kitty    ? CHAFA_PIXEL_MODE_KITTY
                                  : kind.graphics == TermGraphics::Sixels ? CHAFA_PIXEL_MODE_SIXELS
                                                                          : CHAFA_PIXEL_MODE_SYMBOLS;
    chafa_canvas_config_set_pixel_mode(config, pixels);
    // The symbol map matters just for text output. Block and space symbols are the whole choice,
    // so no letters turn up in the picture.
    if (pixels == CHAFA_PIXEL_MODE_SYMBOLS) {
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
    }
    ChafaCanvas* canvas = chafa_canvas_new(config);
    // The canvas holds what it needs of the configuration, so the reference made here can go.
    chafa_canvas_config_unref(config);
    // Cairo's ARGB32 is a premultiplied native-endian word, which lies in memory as B, G, R, A on
    // a little-endian machine.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_PREMULTIPLIED, picture.pixels.data(), picture.width,
                                 picture.height, picture.stride);
    GString* printed = chafa_canvas_print(canvas, info.get());
    // Copied by length before the GString is freed.
    std::string text(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);
    return text;
}

}  // namespace raster::paint
