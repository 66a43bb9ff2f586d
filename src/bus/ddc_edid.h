#pragma once
// The EDID as a PC reads it: over DDC2B at 0x50, the port a monitor's controller serves from
// its copy of the EDID, not through the display's memory frames. The base block first, then
// the extension blocks it announces (its byte 126), two to a segment of 256 bytes, through
// the segment pointer at 0x30 from the third block on.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kDdcBlockSize = 128;

struct DdcEdid {
    bool answered = false;            // the port gave the base block
    std::vector<std::uint8_t> bytes;  // the blocks read, 128 bytes each
    int announced = 0;                // extension blocks the base block announces
    int extensions_missing = 0;       // announced blocks the port did not give
};

// Reads over the transport in use. With extensions false only the base block is read (what
// names the monitor); extensions are read only after a base block with a valid header.
DdcEdid read_ddc_edid(bool extensions = true);

// The same for a command, which waits for a monitor as every command does: while nothing
// answers at 0x50, reads again 50 ms later, for at most kPresenceBoundMs (none on a bus known
// to be silent or unusable).
DdcEdid wait_for_ddc_edid();
