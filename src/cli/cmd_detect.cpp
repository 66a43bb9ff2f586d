// detect: every /dev/parportN and /dev/i2c-N, what it is, and whether a display answers.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_list.h"
#include "cli/detect.h"
#include "bus/address.h"
#include "bus/presence.h"
#include "bus/i2c_dev_transport.h"
#include "bus/line/line_transport.h"
#include "cli/json_out.h"
#include "bus/transport.h"
#include "platform/hw/busy_wait.h"
#include "platform/hw/i2c_dev.h"
#include "platform/hw/port_registers.h"
#include "platform/hw/ppdev.h"

namespace {

namespace fs = std::filesystem;


struct Bus {
    bool printer_port;
    int number;
    std::string path;
};

// parportN and i2c-N under dir, each kind in the order of its number.
std::vector<Bus> find_buses(const std::string& dir) {
    std::vector<Bus> buses;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        for (const auto& [prefix, printer] : {std::pair{"parport", true}, std::pair{"i2c-", false}}) {
            const std::string p = prefix;
            if (!name.starts_with(p) || name.size() == p.size()) continue;
            const std::string digits = name.substr(p.size());
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            if (digits.size() > 6) continue;
            buses.push_back({printer, std::stoi(digits), e.path().string()});
        }
    }
    std::sort(buses.begin(), buses.end(), [](const Bus& a, const Bus& b) {
        return a.printer_port != b.printer_port ? a.printer_port : a.number < b.number;
    });
    return buses;
}

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

constexpr std::size_t kWhatWidth = 36;

// What detect found on one bus.
struct Finding {
    const Bus* bus = nullptr;
    std::string name;       // the adapter's name from sysfs; "" for none
    std::string connector;  // the display connector the adapter serves ("card0-VGA-1"); "" for none
    bool opened = false;    // the bus could be opened (and, for a port, claimed)
    bool answered = false;  // a display answered at its address
    std::string verdict;    // the result as the listing says it
};

// The second column: what the bus is, the connector first when the kernel names one.
std::string what_of(const Finding& f) {
    if (f.bus->printer_port) return "printer port";
    const std::string prefix = f.connector.empty() ? "" : f.connector + " ";
    if (f.name.empty()) return prefix + "I2C adapter";
    std::string name = "\"" + f.name + "\"";
    if (prefix.size() + name.size() > kWhatWidth) name = name.substr(0, kWhatWidth - prefix.size() - 1) + "\"";
    return prefix + name;
}

void print_line(CommandIo& io, const Finding& f) {
    std::fprintf(io.out, "%-16s %-36s %s\n", f.bus->path.c_str(), what_of(f).c_str(), f.verdict.c_str());
}

Json json_of(const Finding& f) {
    Json j;
    j["device"] = f.bus->path;
    j["kind"] = f.bus->printer_port ? "printer port" : "I2C adapter";
    j["name"] = f.name.empty() ? Json(nullptr) : Json(f.name);
    j["connector"] = f.connector.empty() ? Json(nullptr) : Json(f.connector);
    j["opened"] = f.opened;
    j["display_answers"] = f.answered;
    j["result"] = f.verdict;
    return j;
}

// A printer port: opened and claimed within their time limits, then one presence check on
// its lines with the line-level master.
Finding probe_printer_port(const Bus& bus) {
    Finding f;
    f.bus = &bus;
    PpdevPort port(bus.path, bus_unit_ns(0));
    if (!port.is_open()) {
        f.verdict = port.error();
        return f;
    }
    f.opened = true;
    PortRegisters* before = port_backend();
    BusTransport* transport_before = installed_bus_transport();
    set_port_backend(&port);
    set_bus_transport(&line_transport());
    f.answered = presence_chk() == 0;
    const BusFault fault = line_transport().fault();
    set_bus_transport(transport_before);
    set_port_backend(before);
    port.release();
    f.verdict = f.answered ? "claimable; display answers at 0x37" : "claimable; no display answers";
    if (fault.any()) f.verdict += " (" + fault.problem.what + ")";
    return f;
}

Finding probe_adapter(const DetectRoots& roots, const Bus& bus,
                      const std::map<int, std::string>& connectors) {
    Finding f;
    f.bus = &bus;
    f.name = i2c_adapter_name(roots, bus.number);
    if (const auto c = connectors.find(bus.number); c != connectors.end()) f.connector = c->second;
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

std::string i2c_adapter_name(const DetectRoots& roots, int number) {
    const std::string n = std::to_string(number);
    for (const std::string& p : {roots.sys + "/class/i2c-dev/i2c-" + n + "/name", roots.sys + "/bus/i2c/devices/i2c-" + n + "/name"}) {
        std::string name = first_line(p);
        if (!name.empty()) return name;
    }
    return "";
}

std::map<int, std::string> i2c_connectors(const DetectRoots& roots) {
    // Each connector of a graphics card is a cardN-NAME entry whose ddc link leads to the
    // adapter on its DDC lines (.../i2c-3); a card's own entry (cardN) has no such link.
    std::map<int, std::string> connectors;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(roots.sys) / "class/drm", ec)) {
        const std::string connector = e.path().filename().string();
        if (!connector.starts_with("card") || connector.find('-') == std::string::npos) continue;
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(e.path() / "ddc", link_ec);
        if (link_ec) continue;
        const std::string adapter = target.filename().string();
        const std::string digits = adapter.starts_with("i2c-") ? adapter.substr(4) : "";
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Two connectors on one adapter (a DVI-I's analogue and digital halves): name the first.
        connectors.emplace(std::stoi(digits), connector);
    }
    return connectors;
}

int detect_buses(const DetectRoots& roots, CommandIo& io, bool json) {
    const std::vector<Bus> buses = find_buses(roots.dev);
    if (buses.empty()) {
        const char* none =
            "no printer port and no I2C adapter: load the modules (sudo modprobe -a parport_pc ppdev i2c-dev)";
        if (json)
            print_json(io.out, Json{{"buses", Json::array()}, {"result", none}});
        else
            std::fprintf(io.out, "%s\n", none);
        return kExitFailed;
    }
    const std::map<int, std::string> connectors = i2c_connectors(roots);
    bool any = false;
    Json listing = Json::array();
    for (const Bus& bus : buses) {
        const Finding f = bus.printer_port ? probe_printer_port(bus) : probe_adapter(roots, bus, connectors);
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
