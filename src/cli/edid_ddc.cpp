/*
 * Reads the monitor's EDID at the DDC2B address for a command and sorts the outcome. Silence ends
 * in false with a failure status; whatever answered counts as read. A wrong header or checksum
 * only warns, while missing extension blocks also set status to failed.
 */
#include "cli/edid_ddc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <span>
#include <string>

#include "bus/address.h"
#include "cli/command_util.h"

namespace {
constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Needs at least one block and whole blocks only, since the header test and each span read without
// a length check.
void warn_of_blocks(CommandIo& io, const DdcEdid& edid) {
    if (!std::equal(kHeader.begin(), kHeader.end(), edid.bytes.begin()))
        std::fprintf(io.err, "iicadj: warning: the EDID's header is not 00 FF FF FF FF FF FF 00\n");
    for (std::size_t at = 0; at < edid.bytes.size(); at += kDdcBlockSize) {
        const std::span<const std::uint8_t> block(edid.bytes.data() + at, kDdcBlockSize);
        // A good block's bytes, its checksum byte included, add up to a multiple of 256.
        if (std::accumulate(block.begin(), block.end(), 0u) % 256 == 0) continue;
        if (at == 0)
            std::fprintf(io.err, "iicadj: warning: the EDID's checksum is wrong\n");
        else
            std::fprintf(io.err, "iicadj: warning: the checksum of extension block %zu is wrong\n", at / kDdcBlockSize);
    }
}
}  // namespace

bool read_edid_over_ddc(CommandIo& io, DdcEdid& edid, int& status) {
    edid = wait_for_ddc_edid();
    if (!edid.answered) {
        char what[96];
        std::snprintf(what, sizeof what, "nothing answers at 0x%02X, where a PC reads the EDID (DDC2B)", kDdcAddress);
        status = bus_failure(io, what);
        return false;
    }
    warn_of_blocks(io, edid);
    if (edid.extensions_missing > 0) {
        std::fprintf(io.err, "iicadj: the EDID announces %d extension blocks; the DDC port gave %d\n", edid.announced,
                     edid.announced - edid.extensions_missing);
        status = kExitFailed;
    }
    return true;
}
