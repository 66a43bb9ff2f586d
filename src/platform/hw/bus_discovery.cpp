/*
 * Builds a list of printer ports and I2C adapters from directory entries and sysfs links, and
 * resolves a typed name to one device path. The adapter number is the key that joins the three
 * sources: the device file, the sysfs name and the connectors' ddc links. A lookup takes numbers
 * and paths as they are and searches the list for other names; one match gives a path, none or
 * several give a problem that carries the list. Nothing is cached between calls.
 */
#include "platform/hw/bus_discovery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/hw/i2c_dev.h"

namespace {

namespace fs = std::filesystem;

// Six digits keep the value at 999999 or below, so std::stoi cannot overflow an int and throw.
constexpr std::size_t kMaxNumberDigits = 6;

// The number after prefix in name ("i2c-" and "i2c-12": 12), or -1.
int numbered(const std::string& name, const std::string& prefix) {
    // A bare prefix must stop here: all_of accepts an empty string, and stoi would then throw on
    // it.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > kMaxNumberDigits) return -1;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    return std::stoi(digits);
}

std::string first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return "";
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The connectors each adapter serves, by the adapter's number: each connector of a graphics
// card is a cardN-NAME entry whose ddc link leads to the adapter on its DDC lines
// (.../i2c-3); a card's own entry (cardN) has no such link. A DVI-I's analogue and digital
// halves share one adapter.
std::map<int, std::vector<std::string>> connectors_by_adapter(const HwRoots& roots) {
    std::map<int, std::vector<std::string>> found;
    std::error_code ec;
    // Given an error code, the iterator starts at the end when the directory cannot be opened, so
    // a system without class/drm yields an empty map.
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(roots.sys) / "class/drm", ec)) {
        const std::string connector = e.path().filename().string();
        if (!connector.starts_with("card") || connector.find('-') == std::string::npos) continue;
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(e.path() / "ddc", link_ec);
        if (link_ec) continue;
        const int adapter = numbered(target.filename().string(), "i2c-");
        if (adapter >= 0) found[adapter].push_back(connector);
    }
    // Directory order is unspecified; sorting keeps the connector order the same from one listing
    // to the next.
    for (auto& [adapter, names] : found) std::sort(names.begin(), names.end());
    return found;
}

// The connector without its card: "VGA-1" of "card0-VGA-1".
std::string without_card(const std::string& connector) {
    // Cuts at the first dash only, so "card0-HDMI-A-1" becomes "HDMI-A-1".
    const auto dash = connector.find('-');
    return dash == std::string::npos ? connector : connector.substr(dash + 1);
}

// A full connector name or sysfs name beats a connector without its card. With card0-VGA-1 and
// card1-VGA-1 on different adapters, "VGA-1" returns both buses and "card1-VGA-1" just one. The
// pointers lead into buses, which must outlive the result.
std::vector<const FoundBus*> matching(const std::string& name, const std::vector<FoundBus>& buses) {
    std::vector<const FoundBus*> exact, short_form;
    for (const FoundBus& b : buses) {
        if (b.printer_port) continue;
        const bool by_connector = std::find(b.connectors.begin(), b.connectors.end(), name) != b.connectors.end();
        if (by_connector || (!b.name.empty() && b.name == name)) exact.push_back(&b);
        if (std::any_of(b.connectors.begin(), b.connectors.end(),
                        [&](const std::string& c) { return without_card(c) == name; }))
            short_form.push_back(&b);
    }
    return exact.empty() ? short_form : exact;
}

}  // namespace

std::string i2c_adapter_name(const HwRoots& roots, int number) {
    const std::string n = "i2c-" + std::to_string(number);
    for (const char* where : {"class/i2c-dev", "bus/i2c/devices"}) {
        std::string name = first_line(fs::path(roots.sys) / where / n / "name");
        if (!name.empty()) return name;
    }
    return "";
}

std::vector<FoundBus> discover_buses(const HwRoots& roots) {
    std::vector<FoundBus> buses;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(roots.dev, ec)) {
        const std::string file = e.path().filename().string();
        if (const int n = numbered(file, "parport"); n >= 0) buses.push_back({true, n, e.path().string(), "", {}});
        if (const int n = numbered(file, "i2c-"); n >= 0) buses.push_back({false, n, e.path().string(), "", {}});
    }
    std::sort(buses.begin(), buses.end(), [](const FoundBus& a, const FoundBus& b) {
        // When the kinds differ, the printer port sorts first; the number decides only within one
        // kind.
        return a.printer_port != b.printer_port ? a.printer_port : a.number < b.number;
    });
    std::map<int, std::vector<std::string>> connectors = connectors_by_adapter(roots);
    for (FoundBus& b : buses) {
        if (b.printer_port) continue;
        b.name = i2c_adapter_name(roots, b.number);
        if (auto c = connectors.find(b.number); c != connectors.end()) b.connectors = std::move(c->second);
    }
    return buses;
}

std::string i2c_bus_list(const std::vector<FoundBus>& buses) {
    std::string list;
    for (const FoundBus& b : buses) {
        if (b.printer_port) continue;
        if (!list.empty()) list += "\n";
        list += "  " + b.path;
        for (const std::string& c : b.connectors) list += "  " + c;
        if (!b.name.empty()) list += "  \"" + b.name + "\"";
    }
    return list;
}

// A number or path is answered without consulting buses, so it comes back even when no such device
// is listed.
BusLookup find_i2c_bus(const std::string& name, const std::vector<FoundBus>& buses, const std::string& dev_root) {
    if (names_i2c_device(name)) return {i2c_device_path(name, dev_root), {}};
    const std::vector<const FoundBus*> found = matching(name, buses);
    if (found.size() == 1) return {found.front()->path, {}};
    const std::string list = i2c_bus_list(buses);
    const std::string what = found.empty() ? "no I2C bus is named '" + name + "'"
                                           : "the name '" + name + "' fits " + std::to_string(found.size()) + " buses";
    const std::string remedy = list.empty() ? "there is no I2C adapter (sudo modprobe i2c-dev)"
                                            : "name one by its connector, name or number:\n" + list;
    return {"", {what, remedy, ""}};
}

// Repeats the test of the other overload so that a number or path costs no directory scan.
BusLookup find_i2c_bus(const std::string& name, const HwRoots& roots) {
    if (names_i2c_device(name)) return {i2c_device_path(name, roots.dev), {}};
    return find_i2c_bus(name, discover_buses(roots), roots.dev);
}
