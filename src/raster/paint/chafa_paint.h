#pragma once
// The picture as a terminal's text, through libchafa: sixel or kitty images where the
// terminal takes them, else Unicode block symbols in the best colours it has.
#include <optional>
#include <string>

#include "raster/painter.h"

namespace raster::paint {

TermKind term_kind(char** environment, std::optional<TermGraphics> forced);
std::string term_text(const Bitmap& picture, char** environment, bool forced, const TermKind& kind,
                      const CellBlock& block);

}  // namespace raster::paint
