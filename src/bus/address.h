#pragma once
// The display controller's bus address: 0x37, sent on the wire as 0x6E (write) and 0x6F (read).
#include <cstdint>

inline constexpr std::uint8_t kDisplayAddress = 0x37;  // as an adapter names it
inline constexpr std::uint8_t kDisplayWrite = 0x6E;
inline constexpr std::uint8_t kDisplayRead = 0x6F;
static_assert(kDisplayWrite == kDisplayAddress << 1 && kDisplayRead == (kDisplayWrite | 1));

// An address the bus reserves, so no device answers it: one that does means every address
// seems to, which a data line held low gives (it reads as an acknowledge at every clock).
inline constexpr std::uint8_t kNoDeviceAddress = 0x7F;

// DDC2B, as a PC reads the EDID: the EDID port at 0x50 (0xA0/0xA1 on the wire), an offset
// written before each read, and the E-DDC segment pointer at 0x30 (0x60) that selects which
// 256 bytes the port serves next.
inline constexpr std::uint8_t kDdcAddress = 0x50;
inline constexpr std::uint8_t kDdcWrite = 0xA0;
inline constexpr std::uint8_t kDdcRead = 0xA1;
inline constexpr std::uint8_t kSegmentAddress = 0x30;
inline constexpr std::uint8_t kSegmentWrite = 0x60;
static_assert(kDdcWrite == kDdcAddress << 1 && kSegmentWrite == kSegmentAddress << 1);
