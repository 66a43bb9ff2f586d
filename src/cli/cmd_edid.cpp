// edid decode: an EDID from a raw file, hex text, a model file, standard input or the monitor,
// in the sections a technician knows, or as the JSON object scripts read. Extension blocks are
// named after the base block.
#include <cstdio>
#include <string>

#include "bus/memory_frame.h"
#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/edid_input.h"
#include "cli/json_out.h"
#include "edid/decode.h"
#include "edid/json.h"
#include "edid/text.h"
#include "eeprom/transfer.h"

namespace {

// The monitor's block, read as edid read reads it. False with the error said.
bool read_monitor_edid(CommandIo& io, edid::Block& block, int& status) {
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
        if (!read_monitor_edid(io, input.image.base, status)) return status;
    } else {
        std::string why;
        if (!read_edid_input(io, args[0], input, why)) return command_error(io, kExitUsage, why);
    }
    const edid::Image& image = input.image;
    const edid::Decoded decoded = edid::decode(image.base);
    // The count of extension blocks is judged against the blocks given: none for the monitor
    // and a model, which hold the base block only.
    const std::vector<edid::Problem> problems = edid::check(image);
    if (opts.json)
        print_json(io.out, edid::to_json(decoded, problems, image.extensions));
    else
        std::fputs(edid::describe_text(decoded, problems, image.extensions).c_str(), io.out);
    return edid::has_error(problems) ? kExitFailed : kExitOk;
}
