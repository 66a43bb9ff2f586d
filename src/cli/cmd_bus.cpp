// Commands that talk to the display with one check or one frame: probe, vcp set.
#include <cstdio>
#include <string>

#include "bus/address.h"
#include "bus/frames.h"
#include "bus/line/lpt.h"
#include "bus/presence.h"
#include "bus/transport.h"
#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/json_out.h"
#include "journal/journal.h"
#include "platform/hw/i2c_dev.h"

namespace {

// What probe found. A level is unknown through an adapter (it shows no lines) and on a port
// that could not be opened.
struct ProbeResult {
    std::string bus;
    bool levels_known = false;
    bool scl = false, sda = false;  // true: high (released)
    std::string levels_note;        // why the levels are unknown
    bool answered = false;
};

ProbeResult probe_bus(const AppOptions& opts, const CommandBus* bus) {
    ProbeResult p;
    p.bus = !opts.i2c_device.empty() ? i2c_device_path(opts.i2c_device) : opts.simulate ? "simulated port" : opts.port;
    if (bus != nullptr && bus->on_adapter()) {
        p.levels_note = "not visible through an I2C adapter";
    } else if (!bus_silence_reason().empty()) {
        // A port that could not be opened has no lines to read; its reason is already on stderr.
        p.levels_note = "not known (the port could not be opened)";
    } else {
        // The lines first: with nothing driving them both must read high (released).
        p.levels_known = true;
        p.scl = getSCL() != 0;
        p.sda = getSDA() != 0;
    }
    p.answered = presence_chk() == 0;
    return p;
}

void print_probe(std::FILE* out, const ProbeResult& p) {
    if (p.levels_known)
        std::fprintf(out, "SCL %s, SDA %s%s\n", p.scl ? "high" : "low", p.sda ? "high" : "low",
                     p.scl && p.sda ? " (idle)" : " (not idle: a line is held low)");
    else
        std::fprintf(out, "line levels: %s\n", p.levels_note.c_str());
    // The address as an adapter and detect name it (0x37); 0x6E/0x6F are its wire bytes.
    std::fprintf(out, "%s at 0x%02X\n", p.answered ? "display answers" : "no display answers", kDisplayAddress);
}

void print_probe_json(std::FILE* out, const ProbeResult& p) {
    const auto level = [&](bool high) { return p.levels_known ? Json(high ? "high" : "low") : Json(nullptr); };
    Json j;
    j["bus"] = p.bus;
    j["scl"] = level(p.scl);
    j["sda"] = level(p.sda);
    j["idle"] = p.levels_known ? Json(p.scl && p.sda) : Json(nullptr);
    j["display_answers"] = p.answered;
    print_json(out, j);
}

}  // namespace

int cmd_probe(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    const ProbeResult p = probe_bus(opts, io.bus);
    if (opts.json)
        print_probe_json(io.out, p);
    else
        print_probe(io.out, p);
    return p.answered ? kExitOk : kExitFailed;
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
    const bool acknowledged = set_vcp(code, value) == 1;
    journal::record_vcp_set({code, value, acknowledged ? journal::Outcome::Ok : journal::Outcome::Refused});
    if (!acknowledged)
        return command_error(io, kExitFailed, "the display did not acknowledge every byte of the Set-VCP frame");
    return kExitOk;
}
