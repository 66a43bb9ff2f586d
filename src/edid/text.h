#pragma once
// The decoded block in words. `describe` lays it out in the sections a technician knows from
// the field's reference decoder (version, vendor and product, basic display parameters, colour,
// established, standard and detailed timings, checksum), each line indented by its level.
// `summary` is the same with the problems first, every line cut to a width, for a screen; `page`
// takes one screenful of it.
#include <cstddef>
#include <string>
#include <vector>

#include <span>

#include "edid/block.h"
#include "edid/checks.h"
#include "edid/records.h"

namespace edid {

std::vector<std::string> describe(const Decoded& decoded);
// describe() joined with newlines, a line naming each extension block that follows the base
// block, then "Problems:" and each problem, or "No problems." when none.
std::string describe_text(const Decoded& decoded, const std::vector<Problem>& problems,
                          std::span<const Block> extensions = {});

std::vector<std::string> summary(const Decoded& decoded, const std::vector<Problem>& problems, std::size_t width);

std::size_t page_count(std::size_t lines, std::size_t rows);
// Lines [index * rows, index * rows + rows) of the given lines; an index past the end gives none.
std::vector<std::string> page(const std::vector<std::string>& lines, std::size_t index, std::size_t rows);

}  // namespace edid
