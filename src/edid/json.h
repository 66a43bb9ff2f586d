#pragma once
// The decoded block as the one JSON object scripts read (keys in a fixed order):
// version, vendor, product, serial, serial_text, made, input, image_size_cm, gamma, dpms,
// established, standard, detailed, name, range, extensions, extension_blocks (the blocks that
// follow: block, tag, name), checksum_ok, problems.
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "edid/block.h"
#include "edid/checks.h"
#include "edid/records.h"

namespace edid {

nlohmann::ordered_json to_json(const Decoded& decoded, const std::vector<Problem>& problems,
                               std::span<const Block> extensions = {});
// Which monitor the block names, as detect and probe give it: vendor, product, name,
// serial, serial_text, made (the keys and forms of to_json).
nlohmann::ordered_json identity_json(const Decoded& decoded);
// Decodes and checks the block first, as a block with nothing behind it.
nlohmann::ordered_json to_json(BlockView block);

}  // namespace edid
