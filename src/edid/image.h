#pragma once
// An EDID as it travels between tools: the base block and the extension blocks behind it, as
// raw bytes or as the hex text the field's tools print (xxd -p, edid-decode's hex dump,
// i2cdump's table, xrandr --verbose's EDID lines). Only the base block is decoded here; an
// extension is named by its tag.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edid/block.h"
#include "edid/checks.h"

namespace edid {

inline constexpr std::size_t kMaxBlocks = 256;  // the base and the 255 its count can announce

struct Image {
    Block base{};
    std::vector<Block> extensions;
};

// True when the bytes are text (printable ASCII and white space only): a binary EDID starts
// with 00 FF, a model file holds zero bytes.
bool is_text(std::span<const std::uint8_t> bytes);

// The bytes of a hex dump. Lines of hex pairs (alone, or run together as xxd -p and xrandr
// print them), each optionally led by its offset and a colon (i2cdump, xxd) and followed by
// a column of characters; headings before the dump are passed over and what follows it is
// not read. False with the reason in `why`.
bool bytes_of_hex_text(std::string_view text, std::vector<std::uint8_t>& bytes, std::string& why);

// Whole blocks into an image; false with the reason when the bytes are not 1 to 256 blocks.
bool image_of(std::span<const std::uint8_t> bytes, Image& image, std::string& why);

// The extension's kind by its tag ("CTA-861 Extension Block").
std::string extension_name(BlockView block);

// The base block's problems, and a count of extension blocks that does not match the blocks
// that follow it.
std::vector<Problem> check(const Image& image);

}  // namespace edid
