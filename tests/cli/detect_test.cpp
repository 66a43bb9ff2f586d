// detect against a /dev and /sys of the test's own, with a simulated kernel behind the
// adapters' device files: one with the simulated monitor on it, one empty bus, one the user
// may not open, one whose driver sleeps, and a printer port that is no port.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/detect.h"
#include "app_fixture.h"
#include "platform/hw/syscalls.h"
#include "sim/kernel_i2c.h"
#include "support/sim_bus.h"

namespace {

namespace fs = std::filesystem;

// The simulated monitor as its EDID at 0x50 names it, on the line under its bus.
constexpr const char* kMonitorLine = "monitor IFC 0x1517 \"ICC 17 CRT\", serial 1, week 32 of 1998";

class Detect : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        roots_.dev = (dir_ / "dev").string();
        roots_.sys = (dir_ / "sys").string();
        fs::create_directories(roots_.dev);
        set_syscalls(&kernel_);
    }
    void TearDown() override {
        set_syscalls(nullptr);
        AppTest::TearDown();
    }
    // A device file the listing finds; the simulated kernel answers for it when told to.
    std::string device(const std::string& name) {
        const std::string path = roots_.dev + "/" + name;
        std::ofstream(path).put('\0');
        return path;
    }
    void adapter_name(const std::string& where, int n, const std::string& name) {
        const fs::path d = fs::path(roots_.sys) / where / ("i2c-" + std::to_string(n));
        fs::create_directories(d);
        std::ofstream(d / "name") << name << "\n";
    }
    // A graphics card's connector in sysfs; a non-empty adapter links its ddc to that
    // adapter's device, as the kernel does where the driver tells it.
    void connector(const std::string& name, const std::string& adapter = "") {
        const fs::path d = fs::path(roots_.sys) / "class/drm" / name;
        fs::create_directories(d);
        if (!adapter.empty()) fs::create_symlink("../../../devices/pci0000:00/0000:00:02.0/" + adapter, d / "ddc");
    }
    RunResult detect(bool json = false) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        CommandIo io{out, err, false};
        RunResult r;
        r.status = detect_buses(roots_, io, json);
        for (auto [f, s] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
            std::rewind(f);
            char buf[4096];
            while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) s->append(buf, n);
            std::fclose(f);
        }
        return r;
    }

    DetectRoots roots_;
    SimI2cKernel kernel_;
    SimBus monitor_;
};

TEST_F(Detect, ListsEveryBusWithItsNameAndWhetherADisplayAnswers) {
    kernel_.add({.path = device("i2c-3"), .bus = &monitor_.port()});
    kernel_.add({.path = device("i2c-10"), .bus = nullptr});
    kernel_.add({.path = device("i2c-1"), .open_errno = EACCES});
    kernel_.add({.path = device("i2c-2"), .bus = &monitor_.port(), .hangs = true});
    device("parport0");  // a plain file: opens, but no port can be claimed on it
    device("i2c-x");     // not an adapter's name: not listed
    adapter_name("class/i2c-dev", 3, "NVIDIA i2c adapter 1 at 1:00.0");
    adapter_name("bus/i2c/devices", 10, "i2c-parport");  // the other place sysfs keeps it

    const RunResult r = detect();
    EXPECT_EQ(r.status, 0);
    const std::string d = roots_.dev;
    char expected[2048];
    std::snprintf(expected, sizeof expected,
                  "%-16s %-36s %s\n%-16s %-36s %s\n%-16s %-36s %s\n%-16s %-36s %s\n%17s%s\n%-16s %-36s %s\n",
                  (d + "/parport0").c_str(), "printer port",
                  (d + "/parport0 is not a printer port: name a /dev/parportN (iicadj detect lists them)").c_str(),
                  (d + "/i2c-1").c_str(), "I2C adapter",
                  (d + "/i2c-1: permission denied: join the group i2c (sudo usermod -aG i2c $USER, then log in again)")
                      .c_str(),
                  (d + "/i2c-2").c_str(), "I2C adapter", "no answer within the time limit",
                  (d + "/i2c-3").c_str(), "\"NVIDIA i2c adapter 1 at 1:00.0\"", "display answers at 0x37", "",
                  kMonitorLine, (d + "/i2c-10").c_str(), "\"i2c-parport\"", "no display answers");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(kernel_.log().unbounded_waits, 0);
    EXPECT_EQ(kernel_.log().open_fds, 0);
    EXPECT_EQ(monitor_.presence_checks(), 1);
}

TEST_F(Detect, NoDisplayOrNoBusAtAllIsStatusOne) {
    RunResult r = detect();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no printer port and no I2C adapter: load the modules (sudo modprobe -a parport_pc ppdev i2c-dev)\n");
    kernel_.add({.path = device("i2c-0"), .bus = nullptr});
    r = detect();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no display answers"), std::string::npos);
}

// Which adapter is the VGA port: the connector the kernel links to it, before the adapter's
// own name (which for many drivers names no connector), in the listing and in its JSON.
TEST_F(Detect, NamesTheConnectorTheKernelLinksToEachAdapter) {
    kernel_.add({.path = device("i2c-3"), .bus = &monitor_.port()});
    kernel_.add({.path = device("i2c-4"), .bus = nullptr});
    kernel_.add({.path = device("i2c-5"), .open_errno = EACCES});
    adapter_name("class/i2c-dev", 3, "AMDGPU DM i2c hw bus 2");
    adapter_name("class/i2c-dev", 4, "NVIDIA i2c adapter 4 at 1:00.0 with a long name");
    connector("card0");                        // the card itself: no connector
    connector("card0-VGA-1", "i2c-3");
    connector("card0-HDMI-A-1");               // not linked by its driver
    connector("card1-DVI-I-1", "i2c-4");
    connector("card1-DP-1", "drm_dp_aux0");    // an AUX channel, no i2c-dev adapter
    connector("card1-DP-2", "i2c-5");

    RunResult r = detect();
    EXPECT_EQ(r.status, 0);
    const std::string d = roots_.dev;
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%-16s %-36s %s\n%17s%s\n%-16s %-36s %s\n", (d + "/i2c-3").c_str(),
                  "card0-VGA-1 \"AMDGPU DM i2c hw bus 2\"", "display answers at 0x37", "", kMonitorLine,
                  (d + "/i2c-4").c_str(),
                  "card1-DVI-I-1 \"NVIDIA i2c adapter 4\"", "no display answers");
    EXPECT_TRUE(r.out.starts_with(expected)) << r.out;
    EXPECT_NE(r.out.find("card1-DP-2 I2C adapter"), std::string::npos) << r.out;

    r = detect(true);
    EXPECT_EQ(r.status, 0);
    nlohmann::json listing;
    ASSERT_NO_THROW(listing = nlohmann::json::parse(r.out)) << r.out;
    ASSERT_EQ(listing["buses"].size(), 3u) << r.out;
    const nlohmann::json& vga = listing["buses"][0];
    EXPECT_EQ(vga["device"], d + "/i2c-3");
    EXPECT_EQ(vga["kind"], "I2C adapter");
    EXPECT_EQ(vga["name"], "AMDGPU DM i2c hw bus 2");
    EXPECT_EQ(vga["connector"], "card0-VGA-1");
    EXPECT_EQ(vga["opened"], true);
    EXPECT_EQ(vga["display_answers"], true);
    EXPECT_EQ(vga["monitor"], nlohmann::json::parse(R"({"vendor": "IFC", "product": 5399, "name": "ICC 17 CRT",
        "serial": 1, "serial_text": null, "made": {"week": 32, "year": 1998}})"));
    EXPECT_TRUE(listing["buses"][1]["monitor"].is_null());
    EXPECT_EQ(listing["buses"][1]["name"], "NVIDIA i2c adapter 4 at 1:00.0 with a long name") << "never cut";
    EXPECT_EQ(listing["buses"][1]["display_answers"], false);
    EXPECT_EQ(listing["buses"][2]["opened"], false);
    EXPECT_NE(listing["buses"][2]["result"].get<std::string>().find("permission denied"), std::string::npos);

    fs::remove_all(fs::path(roots_.sys) / "class/drm");  // no graphics card at all
    r = detect();
    EXPECT_EQ(r.out.find("card"), std::string::npos) << r.out;
}

// The monitor is named from its EDID at 0x50, not from the display's memory frames: one
// without a DDC port answers at 0x37 and names nothing.
TEST_F(Detect, AMonitorWithoutADdcPortIsListedWithoutAName) {
    kernel_.add({.path = device("i2c-3"), .bus = &monitor_.port()});
    monitor_.faults().ddc_absent = true;
    RunResult r = detect(true);
    EXPECT_EQ(r.status, 0);
    const nlohmann::json listing = nlohmann::json::parse(r.out);
    EXPECT_EQ(listing["buses"][0]["display_answers"], true);
    EXPECT_TRUE(listing["buses"][0]["monitor"].is_null());
    EXPECT_EQ(monitor_.block_reads().size(), 0u);
    r = detect();
    EXPECT_EQ(r.out.find("monitor"), std::string::npos) << r.out;
}

}  // namespace
