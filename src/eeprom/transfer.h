#pragma once
// The EEPROM transfers through the display controller, with the frames and waits the EEPROM
// needs. The screens and the commands run these same loops; each hands every byte to a
// callback the moment it goes out or comes in, which a screen uses to show it.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bus/frames.h"
#include "bus/memory_frame.h"
#include "model/sfd.h"

inline constexpr std::uint8_t kEdidOffset = 0x80;       // the EDID's place in block 0xAE
inline constexpr int kEepromReadSize = kBlockReadSize;  // bytes one memory-read frame returns

// index: the byte's place in the transfer (0 for its first byte).
using ByteCallback = std::function<void(int index, std::uint8_t byte)>;

// A memory-read frame for 128 bytes of block from address, the pause, and the block read into
// out, each byte handed to on_byte as it arrives. Returns how many bytes of the request the
// display did not acknowledge, plus 1 when it did not answer the block read's address (0 when
// it took the whole request and answered the read).
int read_eeprom(std::uint8_t block, std::uint8_t address, std::span<std::uint8_t, kEepromReadSize> out,
                const ByteCallback& on_byte = {});
// The same read for a caller that only looks at each byte as it arrives and keeps none.
int read_eeprom(std::uint8_t block, std::uint8_t address, const ByteCallback& on_byte);

// Memory-write frames of 16 bytes from address on (bytes.size() a multiple of 16), each
// followed by its settle wait; each data byte handed to on_byte as it is sent. A terminating
// signal waits for the frame in progress and its wait. Returns how many bytes of the frames
// the display did not acknowledge.
int write_eeprom(std::uint8_t block, std::uint8_t address, std::span<const std::uint8_t> bytes,
                 const ByteCallback& on_byte = {});

// The EDID write and verify: the 128 bytes to block 0xAE from 0x80, then read back into back.
// A terminating signal waits for the whole write and the read-back. Returns the number of
// bytes that read back different. The write is recorded, its intent before the first frame;
// source names where the bytes came from (a file; "" for the current model on the screen).
// kWriteNotStarted when the intent could be recorded nowhere: then nothing is sent
// (journal::last_refusal() says why).
inline constexpr int kWriteNotStarted = -1;
using Edid = std::array<std::uint8_t, kEdidSize>;
int write_and_verify_edid(const Edid& edid, Edid& back, const ByteCallback& on_written = {},
                          const ByteCallback& on_read = {}, const std::string& source = "");

// The same write with what the display made of its frames, for a diagnosis: a refused frame
// or an unanswered read-back is said as such, never taken for a write-protected EEPROM.
struct EdidWriteCheck {
    int mismatches = 0;      // bytes that read back different
    int refused_frames = 0;  // write frames the display did not take whole
    bool read_back = true;   // the display answered the read-back
    bool not_started = false;  // the intent could be recorded nowhere: nothing was sent
    // Every frame taken, the read-back answered, and still no frame reads back as written.
    bool write_protected(const Edid& edid, const Edid& back) const;
};
EdidWriteCheck write_and_check_edid(const Edid& edid, Edid& back, const ByteCallback& on_written = {},
                                    const ByteCallback& on_read = {}, const std::string& source = "");
inline constexpr int kEdidFrames = kEdidSize / kMemoryWriteChunk;
