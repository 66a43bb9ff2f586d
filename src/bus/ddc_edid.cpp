/*
 * Reads a monitor's EDID in 128-byte blocks through the current bus transport. One pass takes the
 * base block, then the extensions it announces, stopping at the first that fails. The waiting form
 * repeats whole passes until one is answered, the bus is known to be bad or the time bound has
 * passed.
 */
#include "bus/ddc_edid.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include "bus/presence.h"
#include "bus/transport.h"
#include "bus/waits.h"
#include "platform/os/clock.h"

namespace {

constexpr std::size_t kExtensionsAt = 126;
constexpr std::size_t kBlocksPerSegment = 2;
constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool checksum_ok(std::span<const std::uint8_t> block) {
    return std::accumulate(block.begin(), block.end(), 0u) % 256 == 0;
}

// Block n of the port: 0 when it came.
int read_block(std::size_t n, std::span<std::uint8_t> block) {
    // Block 3, for example, gives segment 1 and offset 128; the offset is only ever 0 or 128, so
    // it fits a byte.
    const auto segment = static_cast<std::uint8_t>(n / kBlocksPerSegment);
    const auto offset = static_cast<std::uint8_t>((n % kBlocksPerSegment) * kDdcBlockSize);
    return bus_transport().ddc_read(segment, offset, block);
}

}  // namespace

DdcEdid read_ddc_edid(bool extensions) {
    DdcEdid edid;
    std::array<std::uint8_t, kDdcBlockSize> block{};
    // A block that comes back with a wrong sum is read once more, as graphics drivers do: a
    // bit lost on a long cable is not the monitor's EDID.
    if (read_block(0, block) != 0) return edid;
    if (!checksum_ok(block)) read_block(0, block);
    edid.answered = true;
    edid.bytes.assign(block.begin(), block.end());
    edid.announced = block[kExtensionsAt];
    // Without the fixed header byte 126 cannot be trusted as a count, so the base block is
    // returned alone, still marked as answered.
    if (!extensions || !std::equal(kHeader.begin(), kHeader.end(), block.begin())) return edid;
    for (std::size_t n = 1; n <= static_cast<std::size_t>(edid.announced); ++n) {
        if (read_block(n, block) != 0) {
            // Counts the failed block and those after it: with 3 announced and block 2 failing, 3
            // - 2 + 1 = 2 are missing.
            edid.extensions_missing = edid.announced - static_cast<int>(n) + 1;
            break;
        }
        edid.bytes.insert(edid.bytes.end(), block.begin(), block.end());
    }
    return edid;
}

DdcEdid wait_for_ddc_edid() {
    const std::uint64_t since = now_us();
    constexpr std::uint64_t kBoundUs = static_cast<std::uint64_t>(kPresenceBoundMs) * 1000;
    for (;;) {
        DdcEdid edid = read_ddc_edid();
        if (edid.answered || !bus_silence_reason().empty() || bus_fault().any()) return edid;
        // Tested after a read, so at least one attempt is made even if that read outlasts the
        // bound.
        if (now_us() - since >= kBoundUs) return edid;
        protocol_wait(ProtocolWait::PresenceRetry);
    }
}
