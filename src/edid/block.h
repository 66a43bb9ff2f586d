/*
 * Gives the decoder and the checks one set of byte positions and the arithmetic behind the last
 * byte. Views carry their length in the type, so a caller cannot pass a shorter block. Any edit to
 * a block must be finished before fix_checksum runs, since it sums the other 127 bytes as they
 * stand at that moment.
 */
#pragma once
// The base EDID block as bytes: its size, its fixed header and its checksum (the 128 bytes sum
// to 0 modulo 256, the last byte making it so).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace edid {

inline constexpr std::size_t kBlockSize = 128;
using Block = std::array<std::uint8_t, kBlockSize>;
using BlockView = std::span<const std::uint8_t, kBlockSize>;

inline constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Byte offsets of the fields every part of the room uses.
inline constexpr std::size_t kVendorAt = 0x08;
inline constexpr std::size_t kProductAt = 0x0A;
inline constexpr std::size_t kSerialAt = 0x0C;
inline constexpr std::size_t kWeekAt = 0x10;
inline constexpr std::size_t kYearAt = 0x11;
inline constexpr std::size_t kVersionAt = 0x12;
inline constexpr std::size_t kRevisionAt = 0x13;
inline constexpr std::size_t kInputAt = 0x14;
inline constexpr std::size_t kWidthAt = 0x15;
inline constexpr std::size_t kHeightAt = 0x16;
inline constexpr std::size_t kGammaAt = 0x17;
inline constexpr std::size_t kFeaturesAt = 0x18;
inline constexpr std::size_t kChromaAt = 0x19;
inline constexpr std::size_t kEstablishedAt = 0x23;
inline constexpr std::size_t kManufacturerTimingsAt = 0x25;
inline constexpr std::size_t kStandardAt = 0x26;
inline constexpr std::size_t kStandardCount = 8;
inline constexpr std::size_t kDescriptorAt = 0x36;
inline constexpr std::size_t kDescriptorSize = 18;
inline constexpr std::size_t kDescriptorCount = 4;
inline constexpr std::size_t kExtensionsAt = 0x7E;
inline constexpr std::size_t kChecksumAt = 0x7F;

inline constexpr int kYearBase = 1990;
inline constexpr std::uint8_t kModelYearWeek = 0xFF;

// Returns what brings the sum of bytes 0-126 up to a multiple of 256. A sum of 0x1234 leaves 0x34
// and gives 0xCC; a remainder of 0 gives 0x100, which the last mask turns into 0.
constexpr std::uint8_t checksum_for(BlockView block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kChecksumAt; ++i) sum += block[i];
    return static_cast<std::uint8_t>((0x100u - (sum & 0xFFu)) & 0xFFu);
}

constexpr bool checksum_ok(BlockView block) { return block[kChecksumAt] == checksum_for(block); }

constexpr void fix_checksum(std::span<std::uint8_t, kBlockSize> block) {
    block[kChecksumAt] = checksum_for(BlockView{block});
}

constexpr bool header_ok(BlockView block) {
    for (std::size_t i = 0; i < kHeader.size(); ++i)
        if (block[i] != kHeader[i]) return false;
    return true;
}

// Slots count from 0: slot 3 starts at 54 + 3 * 18 = 108 and ends at 125, just before the
// extension count. The caller keeps slot below kDescriptorCount.
constexpr std::size_t descriptor_offset(std::size_t slot) { return kDescriptorAt + slot * kDescriptorSize; }

}  // namespace edid
