// The buses as the kernel shows them, in a /dev and /sys of the test's own: the adapters with
// their sysfs names and the DRM connectors linked to them, and a bus found by each name
// people give one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/hw/bus_discovery.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class BusDiscovery : public testing::Test {
protected:
    void SetUp() override {
        roots_.dev = (dir_ / "dev").string();
        roots_.sys = (dir_ / "sys").string();
        fs::create_directories(roots_.dev);
        // Two graphics cards, each with a VGA connector, a USB adapter, a printer port.
        adapter(3, "AMDGPU DM i2c hw bus 2");
        adapter(4, "AMDGPU DM i2c hw bus 3");
        adapter(7, "i2c-ch341-usb");
        adapter(9, "NVIDIA i2c adapter 1 at 1:00.0");
        std::ofstream(roots_.dev + "/parport0").put('\0');
        connector("card0", "");
        connector("card0-VGA-1", "i2c-3");
        connector("card0-DVI-I-1", "i2c-4");
        connector("card0-HDMI-A-1", "i2c-4");  // a second connector on the same lines
        connector("card1-VGA-1", "i2c-9");
        connector("card1-DP-1", "drm_dp_aux0");  // an AUX channel, no i2c-dev adapter
    }
    void adapter(int n, const std::string& name) {
        const std::string file = "i2c-" + std::to_string(n);
        std::ofstream(roots_.dev + "/" + file).put('\0');
        const fs::path d = fs::path(roots_.sys) / "class/i2c-dev" / file;
        fs::create_directories(d);
        std::ofstream(d / "name") << name << "\n";
    }
    void connector(const std::string& name, const std::string& ddc) {
        const fs::path d = fs::path(roots_.sys) / "class/drm" / name;
        fs::create_directories(d);
        if (!ddc.empty()) fs::create_symlink("../../../devices/pci0000:00/0000:00:02.0/" + ddc, d / "ddc");
    }
    std::string dev(const std::string& file) const { return roots_.dev + "/" + file; }

    ScratchDir dir_{"iicadj-discovery", ScratchDir::Enter::No};
    HwRoots roots_;
};

TEST_F(BusDiscovery, ListsPortsThenAdaptersWithTheirNamesAndConnectors) {
    const std::vector<FoundBus> buses = discover_buses(roots_);
    ASSERT_EQ(buses.size(), 5u);
    EXPECT_TRUE(buses[0].printer_port);
    EXPECT_EQ(buses[0].path, dev("parport0"));
    EXPECT_EQ(buses[1].path, dev("i2c-3"));
    EXPECT_EQ(buses[1].name, "AMDGPU DM i2c hw bus 2");
    EXPECT_EQ(buses[1].connectors, (std::vector<std::string>{"card0-VGA-1"}));
    EXPECT_EQ(buses[2].connectors, (std::vector<std::string>{"card0-DVI-I-1", "card0-HDMI-A-1"}));
    EXPECT_EQ(buses[3].number, 7);
    EXPECT_TRUE(buses[3].connectors.empty());
    EXPECT_EQ(buses[4].number, 9);
}

TEST_F(BusDiscovery, FindsABusByEveryNamePeopleGiveIt) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"3", "i2c-3"},
        {"i2c-3", "i2c-3"},
        {"card0-VGA-1", "i2c-3"},
        {"card1-VGA-1", "i2c-9"},
        {"HDMI-A-1", "i2c-4"},  // one card has it
        {"card0-DVI-I-1", "i2c-4"},
        {"i2c-ch341-usb", "i2c-7"},  // the adapter's sysfs name, exactly
        {"NVIDIA i2c adapter 1 at 1:00.0", "i2c-9"},
        {"12", "i2c-12"},  // a number needs no listing: opening it says what is wrong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BusLookup found = find_i2c_bus(c.name, roots_);
        EXPECT_EQ(found.path, dev(c.file)) << found.problem.line();
    }
    EXPECT_EQ(find_i2c_bus("/dev/i2c-5", roots_).path, "/dev/i2c-5");
}

TEST_F(BusDiscovery, AnUnknownOrAmbiguousNameListsTheBuses) {
    for (const char* name : {"VGA-1", "VGA-2", "card2-VGA-1", "i2c-ch341", "AMDGPU", "i2c-"}) {
        SCOPED_TRACE(name);
        const BusLookup found = find_i2c_bus(name, roots_);
        EXPECT_EQ(found.path, "");
        const std::string line = found.problem.line();
        EXPECT_NE(line.find("'" + std::string(name) + "'"), std::string::npos) << line;
        EXPECT_NE(line.find("\n  " + dev("i2c-3") + "  card0-VGA-1  \"AMDGPU DM i2c hw bus 2\"\n"), std::string::npos)
            << line;
        EXPECT_NE(line.find("\n  " + dev("i2c-7") + "  \"i2c-ch341-usb\""), std::string::npos) << line;
        EXPECT_EQ(line.find("parport"), std::string::npos) << line;
    }
    EXPECT_NE(find_i2c_bus("VGA-1", roots_).problem.what.find("fits 2 buses"), std::string::npos);

    fs::remove_all(roots_.dev);
    EXPECT_NE(find_i2c_bus("VGA-1", roots_).problem.line().find("there is no I2C adapter"), std::string::npos);
}

}  // namespace
