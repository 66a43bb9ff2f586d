#pragma once
// Memory-write and memory-read frames, built in place: each byte is handed to the transport
// the moment it is formed and is folded into the frame's running XOR checksum, whatever its
// acknowledge. On the printer-port lines it goes to the bus at once; an I2C adapter queues
// the bytes and sends the frame whole with its checksum.
#include <cstdint>

// The four 256-byte EEPROM blocks the display controller looks after, by device byte.
inline constexpr std::uint8_t kEepromBlockBase = 0xA8;
inline constexpr int kEepromBlocks = 4;
inline constexpr int kEepromBlockSize = 256;
inline constexpr std::uint8_t kEdidBlock = 0xAE;
constexpr std::uint8_t eeprom_block(int n) { return static_cast<std::uint8_t>(kEepromBlockBase + 2 * n); }

inline constexpr std::uint8_t kLengthFlag = 0x80;     // bit 7 of the length byte
inline constexpr int kMemoryHeadPayload = 4;          // opcode, code, block, address
inline constexpr int kMemoryWriteChunk = 16;          // data bytes of one write frame

class MemoryFrame {
public:
    // Start condition with the display's write address, which opens the checksum.
    int begin();
    // One byte of the frame; returns its acknowledge level (0 while a whole-frame transport
    // only queues it).
    int send(std::uint8_t byte);
    // The checksum byte; its level is the whole frame's on a whole-frame transport.
    int send_checksum();
    // The stop condition, also for a frame given up before its checksum.
    void stop();
    // The checksum, then the stop condition; returns the checksum's level.
    int end();

private:
    std::uint8_t checksum_ = 0;
};

// Opens a memory-write frame for `count` data bytes at block/address: the start condition and
// every byte before the data.
// Returns how many of those bytes were refused so far (a whole-frame transport knows only at
// the checksum).
int open_memory_write(MemoryFrame& frame, std::uint8_t block, std::uint8_t address, int count);

// A whole memory-read frame asking for 128 bytes of block from address, with its stop condition.
// The block read follows after the caller's pause.
// Returns how many of its bytes were refused.
int send_memory_read(std::uint8_t block, std::uint8_t address);
