// Block writes that stop only between frames, their read-back and the report of what the
// monitor holds.
#include "eeprom/block_write.h"

#include <algorithm>
#include <cstdio>

#include "bus/memory_frame.h"
#include "bus/transport.h"
#include "eeprom/transfer.h"
#include "platform/os/signals.h"
#include "platform/os/number_text.h"

namespace {

constexpr std::size_t kBlockSize = kEepromBlockSize;
constexpr std::size_t kFrameSize = kMemoryWriteChunk;
constexpr std::size_t kHalfSize = kEepromReadSize;

// One block's share of a run: how many of its bytes went out and what they read back as.
std::string block_state(std::size_t sent, int differ, bool verified, std::string_view verb) {
    std::string text(verb);
    if (sent == 0) return "not " + text;
    // sent is not 0 here, so the last address cannot wrap: 0x40 bytes sent gives "to 0x3F".
    if (sent < kBlockSize) text += " to 0x" + hex2(static_cast<unsigned>(sent - 1));
    if (!verified) return text + ", not verified";
    if (differ == 0) return text + " and verified";
    return text + ", " + std::to_string(differ) + (differ == 1 ? " byte differs" : " bytes differ");
}

}  // namespace

BlockWriteRun write_blocks(const BlockImage& what, const BlockStep& before_frame) {
    BlockWriteRun run;
    for (std::size_t k = 0; k < what.blocks.size(); ++k) {
        for (std::size_t at = 0; at < kBlockSize; at += kFrameSize) {
            // Between two frames is the one place a run may stop.
            if (deferred_signal() != 0) {
                run.stopped = true;
                return run;
            }
            const auto address = static_cast<std::uint8_t>(at);
            if (before_frame) before_frame(what.blocks[k], address);
            const int refused = write_eeprom(what.blocks[k], address, what.image.subspan(k * kBlockSize + at, kFrameSize));
            run.refused += refused;
            run.refused_frames += refused != 0;
            if (bus_fault().unusable()) {
                run.bus_gone = true;
                return run;
            }
            run.written += kFrameSize;
        }
    }
    return run;
}

int read_blocks_back(std::span<const std::uint8_t> blocks, std::size_t count, std::vector<std::uint8_t>& back,
                     const BlockStep& before_read) {
    // Rounds up to whole halves: a count of 0x90 reads two halves, so back can be longer than
    // count. A count of 0 reads nothing and returns -1 with back empty.
    const std::size_t halves = (count + kHalfSize - 1) / kHalfSize;
    back.assign(halves * kHalfSize, 0);
    for (std::size_t h = 0; h < halves; ++h) {
        // Half 3 starts at byte 384, which is index 1 in blocks and address 128.
        const std::size_t k = h * kHalfSize / kBlockSize;
        const auto address = static_cast<std::uint8_t>(h * kHalfSize % kBlockSize);
        if (before_read) before_read(blocks[k], address);
        std::span<std::uint8_t, kEepromReadSize> part(back.data() + h * kHalfSize, kHalfSize);
        // back already has its full size here, so its size does not show the failure.
        // written_report judges by that size, so it needs an empty back after a failed read.
        if (read_eeprom(blocks[k], address, part) != 0) return static_cast<int>(k);
    }
    return -1;
}

int count_differences(std::span<const std::uint8_t> image, std::span<const std::uint8_t> back, std::size_t count) {
    int differ = 0;
    for (std::size_t i = 0; i < count; ++i) differ += image[i] != back[i];
    return differ;
}

bool no_frame_took(std::span<const std::uint8_t> image, std::span<const std::uint8_t> back, std::size_t count) {
    // With nothing written there is no evidence of a refusal, and the loop below would otherwise
    // fall through to true.
    if (count == 0) return false;
    for (std::size_t at = 0; at + kFrameSize <= count; at += kFrameSize)
        if (count_differences(image.subspan(at, kFrameSize), back.subspan(at, kFrameSize), kFrameSize) == 0)
            return false;
    return true;
}

std::string written_report(const BlockImage& what, std::size_t written, std::span<const std::uint8_t> back,
                           std::string_view verb) {
    // Not an equality, because the read-back comes in whole halves and may run past the written
    // part.
    const bool verified = back.size() >= written;
    std::string text;
    std::string group;  // blocks so far that share one state
    std::string state;
    // Does nothing on the first change of state, when no block has been collected yet.
    const auto close_group = [&] {
        if (group.empty()) return;
        if (!text.empty()) text += ", ";
        text += group + " " + state;
    };
    for (std::size_t k = 0; k < what.blocks.size(); ++k) {
        const std::size_t start = k * kBlockSize;
        // The comparison comes first because the subtraction is unsigned. With 0x140 bytes
        // written, block 0 gets 256, block 1 gets 64 and later ones 0.
        const std::size_t sent = written > start ? std::min(written - start, kBlockSize) : 0;
        const int differ = verified && sent != 0
                               ? count_differences(what.image.subspan(start, sent), back.subspan(start, sent), sent)
                               : 0;
        const std::string now = block_state(sent, differ, verified, verb);
        // Only neighbouring blocks with the same wording are joined, which keeps the report in
        // image order.
        if (now != state) {
            close_group();
            group.clear();
            state = now;
        }
        group += (group.empty() ? "" : ", ") + hex2(what.blocks[k]);
    }
    // The last group is still open when the loop ends.
    close_group();
    return text;
}
