#pragma once
// Decodes a base block into its records. Any 128 bytes decode; what is wrong with them is for
// the checks to say.
#include "edid/block.h"
#include "edid/records.h"

namespace edid {

Decoded decode(BlockView block);

// One standard-timing code: its aspect (00 is 1:1 before 1.3, 16:10 from 1.3), size and rate,
// the DMT mode's where the code names one.
StandardTiming standard_timing(std::uint8_t b1, std::uint8_t b2, Version version);

// The text of a 13-byte text field: up to 0x0A or the first byte outside 0x20-0x7E, trailing
// spaces dropped.
std::string text_of(std::span<const std::uint8_t, 13> field);

}  // namespace edid
