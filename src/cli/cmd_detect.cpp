// detect: every /dev/parportN and /dev/i2c-N, what it is, whether a display answers, and
// which monitor its EDID at 0x50 names.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_list.h"
#include "cli/detect.h"
#include "bus/address.h"
#include "bus/presence.h"
#include "bus/i2c_dev_transport.h"
#include "bus/line/line_transport.h"
#include "cli/json_out.h"
#include "cli/monitor_id.h"
#include "bus/transport.h"
#include "platform/hw/bus_discovery.h"
#include "platform/hw/busy_wait.h"
#include "platform/hw/i2c_dev.h"
#include "platform/hw/port_registers.h"
#include "platform/hw/ppdev.h"

namespace {

constexpr std::size_t kWhatWidth = 36;

// What detect found on one bus.
struct Finding {
    const FoundBus* bus = nullptr;
    std::string connector;  // the display connector the adapter serves ("card0-VGA-1"); "" for none
    bool opened = false;    // the bus could be opened (and, for a port, claimed)
    bool answered = false;  // a display answered at its address
    std::string verdict;    // the result as the listing says it
    std::optional<MonitorId> monitor;  // what the EDID at 0x50 names
};

// The transport a probe talks through, installed for as long as the probe runs.
class TransportFor {
public:
    explicit TransportFor(BusTransport& transport) : before_(installed_bus_transport()) {
        set_bus_transport(&transport);
    }
    ~TransportFor() { set_bus_transport(before_); }
    TransportFor(const TransportFor&) = delete;
    TransportFor& operator=(const TransportFor&) = delete;

private:
    BusTransport* before_;
};

// The second column: what the bus is, the connector first when the kernel names one.
std::string what_of(const Finding& f) {
    if (f.bus->printer_port) return "printer port";
    const std::string prefix = f.connector.empty() ? "" : f.connector + " ";
    if (f.bus->name.empty()) return prefix + "I2C adapter";
    std::string name = "\"" + f.bus->name + "\"";
    if (prefix.size() + name.size() > kWhatWidth) name = name.substr(0, kWhatWidth - prefix.size() - 1) + "\"";
    return prefix + name;
}

constexpr int kMonitorIndent = 17;  // under the second column

void print_line(CommandIo& io, const Finding& f) {
    std::fprintf(io.out, "%-16s %-36s %s\n", f.bus->path.c_str(), what_of(f).c_str(), f.verdict.c_str());
    if (f.monitor) std::fprintf(io.out, "%*s%s\n", kMonitorIndent, "", ("monitor " + monitor_text(*f.monitor)).c_str());
}

Json json_of(const Finding& f) {
    Json j;
    j["device"] = f.bus->path;
    j["kind"] = f.bus->printer_port ? "printer port" : "I2C adapter";
    j["name"] = f.bus->name.empty() ? Json(nullptr) : Json(f.bus->name);
    j["connector"] = f.connector.empty() ? Json(nullptr) : Json(f.connector);
    j["opened"] = f.opened;
    j["display_answers"] = f.answered;
    j["result"] = f.verdict;
    j["monitor"] = monitor_json(f.monitor);
    return j;
}

// A printer port: opened and claimed within their time limits, then one presence check on
// its lines with the line-level master.
Finding probe_printer_port(const FoundBus& bus) {
    Finding f;
    f.bus = &bus;
    PpdevPort port(bus.path, bus_unit_ns(0));
    if (!port.is_open()) {
        f.verdict = port.error();
        return f;
    }
    f.opened = true;
    PortRegisters* before = port_backend();
    set_port_backend(&port);
    BusFault fault;
    {
        const TransportFor lines(line_transport());
        f.answered = presence_chk() == 0;
        fault = line_transport().fault();
        if (!fault.any()) f.monitor = identify_monitor();
    }
    set_port_backend(before);
    port.release();
    f.verdict = f.answered ? "claimable; display answers at 0x37" : "claimable; no display answers";
    if (fault.any()) f.verdict += " (" + fault.problem.what + ")";
    return f;
}

Finding probe_adapter(const FoundBus& bus) {
    Finding f;
    f.bus = &bus;
    // Two connectors on one adapter (a DVI-I's analogue and digital halves): name the first.
    if (!bus.connectors.empty()) f.connector = bus.connectors.front();
    I2cDevice device;
    if (!device.open(bus.path)) {
        f.verdict = device.error();
        return f;
    }
    f.opened = true;
    // The presence check the commands make, so a held data line (every address answering)
    // is told from a display.
    I2cDevTransport transport(device);
    f.answered = transport.presence_chk() == 0;
    const int err = transport.last_error();
    const BusFault fault = transport.fault();
    if (!fault.any() && err != EINTR) {
        const TransportFor adapter(transport);
        f.monitor = identify_monitor();
    }
    device.close();
    if (f.answered) {
        f.verdict = "display answers at 0x37";
    } else if (err == EINTR) {
        f.verdict = "no answer within the time limit";
    } else if (fault.any()) {
        // The device is the listing's first column already.
        const std::string& what = fault.problem.what;
        f.verdict = what.starts_with(bus.path + ": ") ? what.substr(bus.path.size() + 2) : what;
    } else if (err == 0 || err == ENXIO || err == EREMOTEIO || err == EIO) {
        f.verdict = "no display answers";
    } else {
        f.verdict = std::string("probe failed: ") + std::strerror(err);
    }
    return f;
}

}  // namespace

int detect_buses(const DetectRoots& roots, CommandIo& io, bool json) {
    const std::vector<FoundBus> buses = discover_buses(roots);
    if (buses.empty()) {
        const char* none =
            "no printer port and no I2C adapter: load the modules (sudo modprobe -a parport_pc ppdev i2c-dev)";
        if (json)
            print_json(io.out, Json{{"buses", Json::array()}, {"result", none}});
        else
            std::fprintf(io.out, "%s\n", none);
        return kExitFailed;
    }
    bool any = false;
    Json listing = Json::array();
    for (const FoundBus& bus : buses) {
        const Finding f = bus.printer_port ? probe_printer_port(bus) : probe_adapter(bus);
        any = any || f.answered;
        // Line by line as the probes end, so a slow adapter shows where the listing is.
        if (json) {
            listing.push_back(json_of(f));
        } else {
            print_line(io, f);
            std::fflush(io.out);
        }
    }
    if (json) print_json(io.out, Json{{"buses", std::move(listing)}});
    return any ? kExitOk : kExitFailed;
}

int cmd_detect(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    return detect_buses(DetectRoots{}, io, opts.json);
}
