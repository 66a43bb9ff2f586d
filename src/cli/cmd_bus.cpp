// Commands that talk to the display with one check or one frame: probe, vcp set.
#include <cstdio>
#include <optional>
#include <string>

#include "bus/address.h"
#include "bus/frames.h"
#include "bus/line/lpt.h"
#include "bus/presence.h"
#include "bus/transport.h"
#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/json_out.h"
#include "cli/monitor_id.h"
#include "journal/journal.h"

namespace {

// What probe found. A level is unknown through an adapter, which shows no lines.
struct ProbeResult {
    std::string bus;
    bool levels_known = false;
    bool scl = false, sda = false;  // true: high (released)
    bool answered = false;
    std::string problem;  // what the transport found wrong with the bus; "" for nothing
    bool unusable = false;  // the bus cannot be used any more (an adapter gone)
    bool ddc_read = false;             // the EDID at 0x50 was read (not on a bus at fault)
    std::optional<MonitorId> monitor;  // what it names
};

ProbeResult probe_bus() {
    ProbeResult p;
    const BusDescription bus = bus_transport().describe();
    p.bus = bus.device;
    if (bus.lines_visible) {
        // The lines first: with nothing driving them both must read high (released).
        p.levels_known = true;
        p.scl = getSCL() != 0;
        p.sda = getSDA() != 0;
    }
    // The same bounded wait as every other command: a display busy with an EEPROM write
    // cycle answers within it.
    p.answered = wait_for_display();
    if (!p.answered) {
        p.problem = bus_fault_line();
        p.unusable = bus_fault().unusable();
    }
    // The monitor as a PC names it, also one whose display controller is silent.
    p.ddc_read = !bus_fault().any();
    if (p.ddc_read) p.monitor = identify_monitor();
    return p;
}

void print_probe(std::FILE* out, const ProbeResult& p) {
    if (p.levels_known)
        std::fprintf(out, "SCL %s, SDA %s%s\n", p.scl ? "high" : "low", p.sda ? "high" : "low",
                     p.scl && p.sda ? " (idle)" : " (not idle: a line is held low)");
    else
        std::fprintf(out, "line levels: not visible through an I2C adapter\n");
    // The address as an adapter and detect name it (0x37); 0x6E/0x6F are its wire bytes.
    std::fprintf(out, "%s at 0x%02X%s%s%s\n", p.answered ? "display answers" : "no display answers", kDisplayAddress,
                 p.problem.empty() ? "" : " (", p.problem.c_str(), p.problem.empty() ? "" : ")");
    if (p.monitor)
        std::fprintf(out, "monitor %s (EDID at 0x%02X)\n", monitor_text(*p.monitor).c_str(), kDdcAddress);
    else if (p.ddc_read)
        std::fprintf(out, "no EDID at 0x%02X\n", kDdcAddress);
}

void print_probe_json(std::FILE* out, const ProbeResult& p) {
    const auto level = [&](bool high) { return p.levels_known ? Json(high ? "high" : "low") : Json(nullptr); };
    Json j;
    j["bus"] = p.bus;
    j["scl"] = level(p.scl);
    j["sda"] = level(p.sda);
    j["idle"] = p.levels_known ? Json(p.scl && p.sda) : Json(nullptr);
    j["display_answers"] = p.answered;
    j["problem"] = p.problem.empty() ? Json(nullptr) : Json(p.problem);
    j["monitor"] = monitor_json(p.monitor);
    print_json(out, j);
}

}  // namespace

int cmd_probe(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    const ProbeResult p = probe_bus();
    // A bus that cannot be used any more (an adapter gone, a driver on the address) stops
    // here with its one line, as every command does.
    if (p.unusable) return bus_failure(io, "");
    if (opts.json)
        print_probe_json(io.out, p);
    else
        print_probe(io.out, p);
    return p.answered ? kExitOk : p.unusable ? kExitBus : kExitFailed;
}

int cmd_vcp_set(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    std::uint8_t code = 0, value = 0;
    // A feature code is hexadecimal, as every DDC/CI tool writes it (10 is 0x10, the
    // brightness); the value is a number, decimal unless it starts with 0x or x.
    if (!parse_vcp_code(args[0], code))
        return command_error(io, kExitUsage, "vcp set: bad CODE '" + args[0] + "' (hexadecimal 00-FF)");
    if (!parse_byte(args[1], value))
        return command_error(io, kExitUsage, "vcp set: bad VALUE '" + args[1] + "' (0-255, 0x00-0xFF or x00-xFF)");
    if (!wait_for_display()) return bus_failure(io, "no display answers on the bus");
    const bool acknowledged = set_vcp(code, value) == 1;
    journal::record_vcp_set({code, value, acknowledged ? journal::Outcome::Ok : journal::Outcome::Refused});
    if (!acknowledged)
        return bus_failure(io, "the display did not acknowledge every byte of the Set-VCP frame");
    return kExitOk;
}
