#pragma once
// Which field a byte of the block belongs to, for an editor that shows it beside the cursor:
// the field's name (at most kMaxFieldName characters) and the bytes it spans.
#include <cstddef>
#include <string>

#include "edid/block.h"

namespace edid {

inline constexpr std::size_t kMaxFieldName = 40;

struct Field {
    std::string name;
    std::size_t first = 0;  // first and last byte of the field
    std::size_t last = 0;
};

// The field of byte `offset` (0-127; a larger offset gives an empty name). Descriptor bytes are
// named by what the descriptor is in this block.
Field field_at(BlockView block, std::size_t offset);

}  // namespace edid
