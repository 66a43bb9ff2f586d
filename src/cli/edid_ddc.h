#pragma once
// The monitor's EDID as a PC reads it, over DDC2B at 0x50 (edid read --ddc, edid decode
// --ddc): the base block and the extension blocks it announces.
#include "bus/ddc_edid.h"
#include "cli/command.h"

// Waits for the port as every command waits for the display, then reads. False when nothing
// answered at 0x50, with the error said and status set (1; 3 for a bus that cannot be
// used). A block with a wrong header or sum, or announced blocks that did not come, are
// warned about; the last sets status to 1 while the read still counts.
bool read_edid_over_ddc(CommandIo& io, DdcEdid& edid, int& status);
