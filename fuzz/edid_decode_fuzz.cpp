// Feeds any bytes to the EDID room: the input cut or padded with zeros to one block, then
// decoded, checked, described, turned into JSON, mapped byte by byte and given every setter.
// The block is a heap copy of exactly 128 bytes, so a read past it is caught. The same bytes
// are read as a hex dump too: whatever they parse to is whole blocks or refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edid/checks.h"
#include "edid/decode.h"
#include "edid/field_map.h"
#include "edid/image.h"
#include "edid/json.h"
#include "edid/setters.h"
#include "edid/text.h"

namespace {

void as_hex_text(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!edid::bytes_of_hex_text(std::string_view(reinterpret_cast<const char*>(data), size), bytes, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return;
    }
    if (bytes.empty() || bytes.size() > edid::kMaxBlocks * edid::kBlockSize) __builtin_trap();
    edid::Image image;
    if (!edid::image_of(bytes, image, why)) return;
    if (1 + image.extensions.size() != bytes.size() / edid::kBlockSize) __builtin_trap();
    const auto problems = edid::check(image);
    (void)edid::to_json(edid::decode(image.base), problems, image.extensions).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    as_hex_text(data, size);
    auto block = std::make_unique<edid::Block>();
    block->fill(0);
    std::copy(data, data + std::min(size, edid::kBlockSize), block->begin());
    // Half the inputs get a header and checksum, so the setters reach past their first refusal.
    if (size > edid::kBlockSize && (data[edid::kBlockSize] & 1u)) {
        std::copy(edid::kHeader.begin(), edid::kHeader.end(), block->begin());
        (*block)[edid::kVersionAt] = 1;
        edid::fix_checksum(*block);
    }

    const edid::Decoded d = edid::decode(*block);
    const auto problems = edid::check(*block, d);
    const std::string text = edid::describe_text(d, problems);
    const auto lines = edid::summary(d, problems, 78);
    for (std::size_t p = 0; p < edid::page_count(lines.size(), 16); ++p) (void)edid::page(lines, p, 16);
    const std::string json = edid::to_json(d, problems).dump();
    for (std::size_t i = 0; i <= edid::kBlockSize; ++i) (void)edid::field_at(*block, i);

    const std::string s(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 16));
    const edid::Block before = *block;
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i) number = (number << 8) | data[i];
    const int week = size > 1 ? data[1] : 0;
    const int year = 1980 + (size > 2 ? data[2] : 0) * 2;
    const edid::SetResult results[] = {
        edid::set_serial_number(*block, number), edid::set_serial_text(*block, s), edid::set_made(*block, week, year),
        edid::set_model_year(*block, year), edid::set_name(*block, s), edid::set_product_code(*block, number),
    };
    bool any = false;
    for (const auto& r : results) any = any || r.ok;
    // A refused change leaves the block as it was; an accepted one leaves its checksum right.
    if (!any && *block != before) __builtin_trap();
    if (any && !edid::checksum_ok(*block)) __builtin_trap();
    return 0;
}
