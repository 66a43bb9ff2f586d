#pragma once
// The fixed timing lists the block's bits and codes point into: VESA's DMT modes, the 17
// established timings of bytes 0x23-0x25 and the 44 of an established-timings-III descriptor.
#include <cstdint>
#include <optional>
#include <span>

namespace edid {

struct KnownMode {
    std::uint8_t dmt_id = 0;  // 0: not a DMT mode (the older IBM and Apple modes)
    std::uint16_t width = 0;
    std::uint16_t height = 0;  // frame lines, also when interlaced
    std::uint16_t nominal_hz = 0;
    bool interlaced = false;
    bool reduced_blanking = false;
    std::uint32_t h_freq_hz = 0;
    std::uint32_t clock_khz = 0;
};

// The DMT mode with this id, if there is one.
std::optional<KnownMode> dmt_mode(std::uint8_t id);

// The DMT mode a standard-timing code names, if it names one.
std::optional<KnownMode> dmt_for_standard_code(std::uint8_t b1, std::uint8_t b2);

// Bits 7..0 of 0x23, 7..0 of 0x24, then bit 7 of 0x25: 17 modes.
std::span<const KnownMode> established_modes();

// Bit 7 of byte 6 of the descriptor first: 44 modes.
std::span<const KnownMode> established3_modes();

}  // namespace edid
