#pragma once
// The EDID block's checksum: its 128 bytes sum to 0 modulo 256, the last byte making it so.
#include <cstdint>
#include <span>

#include "model/sfd.h"

inline std::uint8_t edid_checksum_for(std::span<const std::uint8_t, kEdidSize> edid) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < edid.size(); ++i) sum += edid[i];
    return static_cast<std::uint8_t>((0x100u - (sum & 0xFFu)) & 0xFFu);
}

inline bool edid_checksum_ok(std::span<const std::uint8_t, kEdidSize> edid) {
    return edid[kEdidSize - 1] == edid_checksum_for(edid);
}

inline void fix_edid_checksum(std::span<std::uint8_t, kEdidSize> edid) { edid[kEdidSize - 1] = edid_checksum_for(edid); }
