#pragma once
// The decoded block as the one JSON object scripts read (keys in a fixed order):
// version, vendor, product, serial, serial_text, made, input, image_size_cm, gamma, dpms,
// established, standard, detailed, name, range, extensions, checksum_ok, problems.
#include <nlohmann/json.hpp>
#include <vector>

#include "edid/checks.h"
#include "edid/records.h"

namespace edid {

nlohmann::ordered_json to_json(const Decoded& decoded, const std::vector<Problem>& problems);
// Which monitor the block names, as detect and probe give it: vendor, product, name,
// serial, serial_text, made (the keys and forms of to_json).
nlohmann::ordered_json identity_json(const Decoded& decoded);
// Decodes and checks the block first.
nlohmann::ordered_json to_json(BlockView block);

}  // namespace edid
