// Commands that talk to the display with one check or one frame: probe, vcp set.
#include <cstdio>

#include "app/command_list.h"
#include "app/command_util.h"
#include "bus/frames.h"
#include "bus/i2c.h"
#include "bus/lpt.h"
#include "bus/transport.h"

int cmd_probe(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    if (!opts.i2c_device.empty()) {
        std::fprintf(io.out, "line levels: not visible through an I2C adapter\n");
    } else if (!bus_silence_reason().empty()) {
        // A port that could not be opened has no lines to read; its reason is already on stderr.
        std::fprintf(io.out, "line levels: not known (the port could not be opened)\n");
    } else {
        // The lines first: with nothing driving them both must read high (released).
        const bool scl = getSCL() != 0;
        const bool sda = getSDA() != 0;
        std::fprintf(io.out, "SCL %s, SDA %s%s\n", scl ? "high" : "low", sda ? "high" : "low",
                     scl && sda ? " (idle)" : " (not idle: a line is held low)");
    }
    if (presence_chk() != 0) {
        std::fprintf(io.out, "no display answers at 0x%02X\n", kDisplayWrite);
        return kExitFailed;
    }
    std::fprintf(io.out, "display answers at 0x%02X\n", kDisplayWrite);
    return kExitOk;
}

int cmd_vcp_set(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    std::uint8_t code = 0, value = 0;
    // A feature code is hexadecimal, as every DDC/CI tool writes it (10 is 0x10, the
    // brightness); the value is a number, decimal unless it starts with 0x.
    if (!parse_vcp_code(args[0], code))
        return command_error(io, kExitUsage, "vcp set: bad CODE '" + args[0] + "' (hexadecimal 00-FF)");
    if (!parse_byte(args[1], value))
        return command_error(io, kExitUsage, "vcp set: bad VALUE '" + args[1] + "' (0-255, or 0x00-0xFF)");
    if (!wait_for_display()) return command_error(io, kExitFailed, "no display answers on the bus");
    if (set_vcp(code, value) != 1)
        return command_error(io, kExitFailed, "the display did not acknowledge every byte of the Set-VCP frame");
    return kExitOk;
}
