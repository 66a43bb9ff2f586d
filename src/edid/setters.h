#pragma once
// Sets the fields a production line writes into every unit: the serial number (the 32-bit field
// and the 0xFF text), the date of manufacture or model year, the product name (0xFC) and the
// product code. Each keeps the block valid and its checksum right, or refuses with the reason
// and leaves the block as it was.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "edid/block.h"

namespace edid {

inline constexpr std::size_t kMaxText = 13;
inline constexpr int kFirstYear = 1990;
inline constexpr int kLastYear = 2245;

struct SetResult {
    bool ok = true;
    std::string reason;  // why it was refused
    explicit operator bool() const { return ok; }
};

using BlockRef = std::span<std::uint8_t, kBlockSize>;

SetResult set_serial_number(BlockRef block, std::uint32_t serial);
// Writes the first 0xFF descriptor (other 0xFF descriptors become dummies), or makes one in a
// dummy or all-zero slot.
SetResult set_serial_text(BlockRef block, std::string_view text);
SetResult set_made(BlockRef block, int week, int year);
SetResult set_model_year(BlockRef block, int year);
// Writes the first 0xFC descriptor (other 0xFC descriptors become dummies), or makes one.
SetResult set_name(BlockRef block, std::string_view name);
SetResult set_product_code(BlockRef block, std::uint32_t code);

// Several fields at once: all are set, or none is and the first refusal is returned.
struct Changes {
    std::optional<std::uint32_t> serial;
    std::optional<std::string> serial_text;
    std::optional<std::pair<int, int>> made;  // week, year
    std::optional<int> model_year;
    std::optional<std::string> name;
    std::optional<std::uint32_t> product;
};
SetResult apply(BlockRef block, const Changes& changes);

}  // namespace edid
