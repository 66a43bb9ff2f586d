#pragma once
// Whole EEPROM blocks written frame by frame, as a restore and the EEPROM initialisation do,
// and read back. A terminating signal never cuts a frame: the frame in progress and its
// settle wait finish, the run stops there, and the caller reads back what was written and
// says what the monitor holds before the program ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An image over whole blocks: the 256 bytes of blocks[k] at image[k * 256].
struct BlockImage {
    std::span<const std::uint8_t> blocks;  // device bytes, in image order
    std::span<const std::uint8_t> image;
};

struct BlockWriteRun {
    std::size_t written = 0;  // bytes written from the image's start: a whole number of frames
    int refused = 0;          // bytes of the write frames the display did not acknowledge
    int refused_frames = 0;   // write frames the display did not take whole
    bool stopped = false;     // a terminating signal stopped the run before its end
    bool bus_gone = false;    // the bus could not be used any more (an adapter gone): the run stopped
};

// Called before each frame or read with its block and address (a progress line).
using BlockStep = std::function<void(std::uint8_t block, std::uint8_t address)>;

// The image's 16-byte memory-write frames in order, each with its settle wait. The caller
// holds a SignalDeferral over this, the read-back and its report.
BlockWriteRun write_blocks(const BlockImage& what, const BlockStep& before_frame = {});

// Reads the 128-byte halves of the blocks that hold their first `count` bytes into back, in
// image order. Returns the index in blocks of the first block whose read was not answered
// fully, or -1 when every read was.
int read_blocks_back(std::span<const std::uint8_t> blocks, std::size_t count, std::vector<std::uint8_t>& back,
                     const BlockStep& before_read = {});

// Bytes of the image's first `count` that read back different.
int count_differences(std::span<const std::uint8_t> image, std::span<const std::uint8_t> back, std::size_t count);

// What the monitor holds after `written` bytes of the image went out, block by block, with
// `verb` for the writing ("written", "erased"): "A8, AA written and verified, AC written to
// 0x3F and verified, AE not written". back is the read-back of the written part, or empty
// when it could not be read ("A8 written, not verified").
std::string written_report(const BlockImage& what, std::size_t written, std::span<const std::uint8_t> back,
                           std::string_view verb);

// True when every 16-byte frame of the image's first `count` bytes has a byte that read back
// different: the EEPROM took no frame. What the verify alone knows: a byte that reads back
// as written may have held that value before.
bool no_frame_took(std::span<const std::uint8_t> image, std::span<const std::uint8_t> back, std::size_t count);
// Said after a verify for which no_frame_took.
inline constexpr const char* kWriteProtectedHint =
    "no frame read back as written: is the EEPROM write-protected?";
