#pragma once
// Display command frames: Set-VCP, memory-write, memory-read, and the 128-byte block read.
#include <cstdint>

inline constexpr std::uint8_t kFrameSource = 0x50;
inline constexpr std::uint8_t kFrameOpcode = 0x03;
inline constexpr std::uint8_t kMemWriteCode = 0xE8;
inline constexpr std::uint8_t kMemReadCode = 0xE7;
inline constexpr int kBlockReadSize = 128;
inline constexpr std::uint8_t kSetVcpLength = 0x84;  // bit 7 and four payload bytes
inline constexpr std::uint8_t kVcpHighByte = 0x00;

// Returns 1 when the display acknowledged all eight bytes, else 0. Waits 5 ms after the stop.
int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val);

// Block read at 0x6F: 128 bytes, each handed to on_byte(index, byte) the moment it arrives.
// Returns the acknowledge level of the read address (1: the display did not answer, and the
// bytes are those of released lines); the screens do not look at it.
template <typename OnByte>
int block_read(OnByte&& on_byte);
int block_read_start();           // start with the read address; its acknowledge level
int block_read_byte(bool last);   // one byte; the master does not acknowledge the last
void block_read_end();            // stop condition

template <typename OnByte>
int block_read(OnByte&& on_byte) {
    const int level = block_read_start();
    for (int i = 0; i < kBlockReadSize; ++i) on_byte(i, block_read_byte(i == kBlockReadSize - 1));
    block_read_end();
    return level;
}
