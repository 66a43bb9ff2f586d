#pragma once
// The buses of this machine as the kernel shows them: the printer ports (/dev/parportN) and
// the I2C adapters (/dev/i2c-N) with the name sysfs gives each adapter and the graphics
// card connectors whose DDC lines it carries (class/drm/cardN-NAME/ddc). One listing for
// every caller: detect lists it, --bus and --i2c find a bus in it by the names people use.
#include <string>
#include <vector>

#include "platform/hw/bus_problem.h"

// Where the device files and sysfs are looked at (tests give trees of their own).
struct HwRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

struct FoundBus {
    bool printer_port = false;            // a printer port; else an I2C adapter
    int number = 0;                       // the N of parportN or i2c-N
    std::string path;                     // the device file
    std::string name;                     // the adapter's name from sysfs; "" for none
    std::vector<std::string> connectors;  // "card0-VGA-1": the connectors on its lines, sorted
};

// Printer ports first, then adapters, each in the order of its number.
std::vector<FoundBus> discover_buses(const HwRoots& roots = {});

// The adapter's name from sysfs, or "" when it gives none.
std::string i2c_adapter_name(const HwRoots& roots, int number);

// An I2C adapter named as people name one: its number (3), i2c-3, a device path, a
// connector as detect prints it (card0-VGA-1), a connector without its card (VGA-1) when
// only one card has it, or the adapter's exact sysfs name. The path, or a problem that lists
// the buses when the name fits none or more than one.
struct BusLookup {
    std::string path;    // "" when not found
    BusProblem problem;  // why not, with the buses there are
};
BusLookup find_i2c_bus(const std::string& name, const std::vector<FoundBus>& buses, const std::string& dev_root = "/dev");
BusLookup find_i2c_bus(const std::string& name, const HwRoots& roots = {});

// The adapters, one a line after two spaces (path, connectors, quoted name), no line end
// after the last.
std::string i2c_bus_list(const std::vector<FoundBus>& buses);
