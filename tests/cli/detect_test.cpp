// detect against a /dev and /sys of the test's own, with a simulated kernel behind the
// adapters' device files: one with the simulated monitor on it, one empty bus, one the user
// may not open, one whose driver sleeps, and a printer port that is no port.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/detect.h"
#include "app_fixture.h"
#include "platform/hw/syscalls.h"
#include "sim/kernel_i2c.h"
#include "support/sim_bus.h"

namespace {

namespace fs = std::filesystem;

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
    RunResult detect() {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        CommandIo io{out, err, false};
        RunResult r;
        r.status = detect_buses(roots_, io);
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
                  "%-16s %-36s %s\n%-16s %-36s %s\n%-16s %-36s %s\n%-16s %-36s %s\n%-16s %-36s %s\n",
                  (d + "/parport0").c_str(), "printer port",
                  (d + "/parport0 is not a printer port: name a /dev/parportN (iicadj detect lists them)").c_str(),
                  (d + "/i2c-1").c_str(), "I2C adapter",
                  (d + "/i2c-1: permission denied: join the group i2c (sudo usermod -aG i2c $USER, then log in again)")
                      .c_str(),
                  (d + "/i2c-2").c_str(), "I2C adapter", "no answer within the time limit",
                  (d + "/i2c-3").c_str(), "\"NVIDIA i2c adapter 1 at 1:00.0\"", "display answers at 0x37",
                  (d + "/i2c-10").c_str(), "\"i2c-parport\"", "no display answers");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(kernel_.log().unbounded_waits, 0);
    EXPECT_EQ(kernel_.log().open_fds, 0);
    EXPECT_EQ(monitor_.presence_checks(), 1);
}

TEST_F(Detect, NoDisplayOrNoBusAtAllIsStatusOne) {
    RunResult r = detect();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no printer port and no I2C adapter: load ppdev (sudo modprobe ppdev) or i2c-dev (sudo modprobe "
                     "i2c-dev)\n");
    kernel_.add({.path = device("i2c-0"), .bus = nullptr});
    r = detect();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no display answers"), std::string::npos);
}

}  // namespace
