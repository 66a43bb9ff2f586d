// edid decode: an EDID from a raw file, hex text, a model file, standard input or the monitor,
// in the sections a technician knows, or as the JSON object scripts read. Extension blocks are
// named after the base block.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bus/memory_frame.h"
#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/edid_ddc.h"
#include "cli/edid_input.h"
#include "cli/json_out.h"
#include "edid/decode.h"
#include "edid/json.h"
#include "edid/text.h"
#include "eeprom/transfer.h"

namespace {

// The monitor's EDID, read as edid read reads it: the base block through the display, or with
// ddc as a PC reads it at 0x50, with the extension blocks the port gave. False with the error
// said.
bool read_monitor_edid(CommandIo& io, bool ddc, edid::Image& image, int& status) {
    edid::Block& block = image.base;
    if (ddc) {
        DdcEdid read;
        if (!read_edid_over_ddc(io, read, status)) return false;
        std::string why;
        if (edid::image_of(read.bytes, image, why)) return true;
        std::copy_n(read.bytes.begin(), std::min(read.bytes.size(), block.size()), block.begin());
        return true;
    }
    if (!wait_for_display()) {
        status = command_error(io, kExitFailed, "no display answers on the bus");
        return false;
    }
    Edid bytes{};
    if (read_eeprom(kEdidBlock, kEdidOffset, bytes) != 0) {
        status = command_error(io, kExitFailed, "the display did not answer the read of the EDID");
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return true;
}

}  // namespace

int cmd_edid_decode(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    EdidInput input;
    if (args.empty()) {
        int status = kExitOk;
        if (!read_monitor_edid(io, opts.ddc, input.image, status)) return status;
    } else if (opts.ddc) {
        return command_error(io, kExitUsage, "edid decode: --ddc reads the monitor's EDID; give no FILE with it");
    } else {
        std::string why;
        if (!read_edid_input(io, args[0], input, why)) return command_error(io, kExitUsage, why);
    }
    const edid::Image& image = input.image;
    const edid::Decoded decoded = edid::decode(image.base);
    // The count of extension blocks is judged against the blocks given: none for a model or
    // the display's copy, which hold the base block only, those the port gave with --ddc.
    const std::vector<edid::Problem> problems = edid::check(image);
    if (opts.json)
        print_json(io.out, edid::to_json(decoded, problems, image.extensions));
    else
        std::fputs(edid::describe_text(decoded, problems, image.extensions).c_str(), io.out);
    return edid::has_error(problems) ? kExitFailed : kExitOk;
}
