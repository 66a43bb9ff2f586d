// detect: every /dev/parportN and /dev/i2c-N, what it is, and whether a display answers.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_list.h"
#include "cli/detect.h"
#include "bus/address.h"
#include "bus/presence.h"
#include "bus/line/line_transport.h"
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

void print_line(CommandIo& io, const std::string& path, const std::string& what, const std::string& verdict) {
    std::fprintf(io.out, "%-16s %-36s %s\n", path.c_str(), what.c_str(), verdict.c_str());
}

// A printer port: opened and claimed within their time limits, then one presence check on
// its lines with the line-level master.
bool probe_printer_port(const Bus& bus, CommandIo& io) {
    PpdevPort port(bus.path, bus_unit_ns(0));
    if (!port.is_open()) {
        print_line(io, bus.path, "printer port", port.error());
        return false;
    }
    PortRegisters* before = port_backend();
    BusTransport* transport_before = installed_bus_transport();
    set_port_backend(&port);
    set_bus_transport(&line_transport());
    const bool answered = presence_chk() == 0;
    set_bus_transport(transport_before);
    set_port_backend(before);
    port.release();
    print_line(io, bus.path, "printer port",
               answered ? "claimable; display answers at 0x37" : "claimable; no display answers");
    return answered;
}

bool probe_adapter(const DetectRoots& roots, const Bus& bus, CommandIo& io) {
    std::string name = i2c_adapter_name(roots, bus.number);
    name = name.empty() ? "I2C adapter" : "\"" + name + "\"";
    if (name.size() > 36) name = name.substr(0, 35) + "\"";
    I2cDevice device;
    if (!device.open(bus.path)) {
        print_line(io, bus.path, name, device.error());
        return false;
    }
    const int err = device.probe(kDisplayAddress);
    device.close();
    std::string verdict;
    switch (err) {
        case 0: verdict = "display answers at 0x37"; break;
        case ENXIO:
        case EREMOTEIO:
        case EIO: verdict = "no display answers"; break;
        case EINTR:
        case ETIMEDOUT: verdict = "no answer within the time limit"; break;
        default: verdict = std::string("probe failed: ") + std::strerror(err); break;
    }
    print_line(io, bus.path, name, verdict);
    return err == 0;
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

int detect_buses(const DetectRoots& roots, CommandIo& io) {
    const std::vector<Bus> buses = find_buses(roots.dev);
    if (buses.empty()) {
        std::fprintf(io.out,
                     "no printer port and no I2C adapter: load ppdev (sudo modprobe ppdev) or i2c-dev "
                     "(sudo modprobe i2c-dev)\n");
        return kExitFailed;
    }
    bool any = false;
    for (const Bus& bus : buses) {
        const bool answered = bus.printer_port ? probe_printer_port(bus, io) : probe_adapter(roots, bus, io);
        any = any || answered;
        std::fflush(io.out);
    }
    return any ? kExitOk : kExitFailed;
}

int cmd_detect(const AppOptions&, const CommandArgs&, CommandIo& io) { return detect_buses(DetectRoots{}, io); }
