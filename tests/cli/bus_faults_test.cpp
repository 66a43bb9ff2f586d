// The bus's own faults as the commands meet them: a data line held low (never a success, on
// either transport), a bus that cannot be used (status 3, its one line and nothing else),
// adapter errors named as the adapter's, and the slow monitor's knobs (--wait-factor, --tries).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/hw/syscalls.h"
#include "sim/kernel_i2c.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "support/fake_ppdev.h"
#include "support/sim_bus.h"

namespace {

namespace fs = std::filesystem;

// Every command that talks to the monitor, with the files it reads in place.
const std::vector<std::vector<std::string>> kBusCommands{
    {"probe"},
    {"vcp", "set", "10", "50"},
    {"eeprom", "dump"},
    {"eeprom", "backup", "out.bin"},
    {"eeprom", "restore", "image.bin"},
    {"edid", "read", "-o", "edid-out.bin"},
    {"edid", "write", "edid.bin"},
};

std::string words(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& w : args) line += w + " ";
    return line;
}

std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

class BusFaults : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        write_bytes(dir_ / "image.bin", Bytes(1024, 0x5A));
        // The fresh monitor's EDID with another week of manufacture, its checksum kept right:
        // a write that reaches the monitor changes it.
        SimMonitor fresh;
        Bytes edid(fresh.eeprom().end() - 128, fresh.eeprom().end());
        edid[16] = static_cast<std::uint8_t>(edid[16] + 1);
        edid[127] = static_cast<std::uint8_t>(edid[127] - 1);
        write_bytes(dir_ / "edid.bin", edid);
    }
    void TearDown() override {
        set_syscalls(nullptr);
        AppTest::TearDown();
    }
};

TEST_F(BusFaults, AHeldDataLineIsNeverASuccessOnEitherTransport) {
    for (const std::vector<std::string>& transport : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        for (const auto& command : kBusCommands) {
            const std::vector<std::string> args = with(with(transport, {"--sim-fault", "sda-low"}), command);
            SCOPED_TRACE(words(args));
            const RunResult r = run_sim(args);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            const std::string said = r.out + r.err;
            EXPECT_NE(said.find("bus stuck: "), std::string::npos) << said;
            EXPECT_NE(said.find("SDA held low"), std::string::npos) << said;
            EXPECT_FALSE(said.starts_with("display answers") || said.find("\ndisplay answers") != std::string::npos)
                << said;
            EXPECT_EQ(said.find("verified"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
            EXPECT_FALSE(fs::exists(dir_ / "edid-out.bin"));
        }
    }
}

// An erased EEPROM reads 0xFF everywhere, as a released line does: still a backup, with a note.
// A block of zeros through an adapter is a held line only when every address answers.
TEST_F(BusFaults, AnErasedEepromBacksUpWithANoteAndAZeroEdidIsReadWithItsWarning) {
    for (const std::vector<std::string>& transport : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        SCOPED_TRACE(words(transport));
        fs::remove(dir_ / "m.state");
        fs::remove(dir_ / "out.bin");
        const std::vector<std::string> state = with(transport, {"--monitor-state", "m.state"});
        write_bytes(dir_ / "erased.bin", Bytes(1024, 0xFF));
        ASSERT_EQ(run_sim(with(state, {"eeprom", "restore", "erased.bin"})).status, 0);
        RunResult r = run_sim(with(state, {"eeprom", "backup", "out.bin"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_bytes(dir_ / "out.bin"), Bytes(1024, 0xFF));
        EXPECT_EQ(r.err, "iicadj: note: every byte is FF: the EEPROM is erased\n");

        write_bytes(dir_ / "zeros.bin", Bytes(256, 0x00));
        // Zeros are no EDID, which edid write refuses: restored as a block, to see how the read
        // takes them.
        ASSERT_EQ(run_sim(with(state, {"eeprom", "restore", "--block", "AE", "zeros.bin"})).status, 0);
        r = run_sim(with(state, {"edid", "read", "-o", "edid-out.bin"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "iicadj: warning: the EDID's header is not 00 FF FF FF FF FF FF 00\n");
        EXPECT_EQ(read_bytes(dir_ / "edid-out.bin"), Bytes(128, 0x00));
    }
}

// A bus that cannot be had stops every command at once with status 3 and one line.
TEST_F(BusFaults, ABusThatCannotBeUsedIsStatus3WithItsReasonAlone) {
    struct Cause {
        const char* name;
        std::vector<std::string> bus;
        std::function<void(FakePpdev&, SimAdapter&)> set;
        std::string line;
    };
    const std::string port = "/dev/parport0", adapter = "/dev/i2c-5";
    const Cause causes[] = {
        {"no port", {"--port", "/dev/parport3"}, [](FakePpdev&, SimAdapter&) {},
         "/dev/parport3 does not exist: load the printer-port modules (sudo modprobe -a parport_pc ppdev)"},
        {"port permission", {}, [](FakePpdev& p, SimAdapter&) { p.open_errno = EACCES; },
         port + ": permission denied: join the group lp (sudo usermod -aG lp $USER, then log in again)"},
        {"not a port", {}, [](FakePpdev& p, SimAdapter&) { p.not_a_port = true; },
         port + " is not a printer port: name a /dev/parportN (iicadj detect lists them)"},
        {"port held", {}, [](FakePpdev& p, SimAdapter&) { p.held = true; },
         port + " is held by another program: free the port (a print job, the i2c-parport driver, another iicadj) "
                "and start again"},
        {"no adapter", {"--i2c", "9"}, [](FakePpdev&, SimAdapter&) {},
         "/dev/i2c-9 does not exist: load the i2c-dev module (sudo modprobe i2c-dev)"},
        {"adapter permission", {"--i2c", "5"}, [](FakePpdev&, SimAdapter& a) { a.open_errno = EACCES; },
         adapter + ": permission denied: join the group i2c (sudo usermod -aG i2c $USER, then log in again)"},
        {"not an adapter", {"--i2c", "5"}, [](FakePpdev&, SimAdapter& a) { a.is_adapter = false; },
         adapter + " is not an I2C adapter: name an adapter's number (iicadj detect lists them)"},
        {"SMBus only", {"--i2c", "5"}, [](FakePpdev&, SimAdapter& a) { a.plain_i2c = false; },
         adapter + ": the adapter does SMBus only, not plain I2C: use another adapter"},
        {"adapter gone", {"--i2c", "5"}, [](FakePpdev&, SimAdapter& a) { a.gone = true; },
         adapter + ": the adapter is gone: plug it in again or load its driver"},
        {"driver holds 0x37", {"--i2c", "5"},
         [](FakePpdev&, SimAdapter& a) {
             a.rdwr = false;
             a.driver_address = 0x37;
         },
         adapter + ": a kernel driver holds the address 0x37: unbind it (see /sys/bus/i2c/devices/5-0037)"},
    };
    for (const Cause& c : causes) {
        for (const auto& command : kBusCommands) {
            SCOPED_TRACE(std::string(c.name) + ": " + words(command));
            SimBus monitor;
            FakePpdev ppdev;
            SimI2cKernel kernel;
            SimAdapter& a = kernel.add({.path = adapter, .bus = &monitor.port()});
            c.set(ppdev, a);
            // The adapter's kernel answers its own files and hands the rest to the port's.
            struct Both final : Syscalls {
                SimI2cKernel& i2c;
                FakePpdev& pp;
                bool adapter_path(const char* path) const { return std::string(path).starts_with("/dev/i2c-5"); }
                int open(const char* path, int flags) override {
                    return adapter_path(path) ? i2c.open(path, flags) : pp.open(path, flags);
                }
                int close(int fd) override { return fd >= 1000 ? i2c.close(fd) : pp.close(fd); }
                int ioctl(int fd, unsigned long r, void* arg) override {
                    return fd >= 1000 ? i2c.ioctl(fd, r, arg) : pp.ioctl(fd, r, arg);
                }
                ssize_t read(int fd, void* b, std::size_t n) override { return fd >= 1000 ? i2c.read(fd, b, n) : pp.read(fd, b, n); }
                ssize_t write(int fd, const void* b, std::size_t n) override {
                    return fd >= 1000 ? i2c.write(fd, b, n) : pp.write(fd, b, n);
                }
                void arm_alarm(unsigned ms) override {
                    i2c.arm_alarm(ms);
                    pp.arm_alarm(ms);
                }
                void disarm_alarm() override {
                    i2c.disarm_alarm();
                    pp.disarm_alarm();
                }
                Both(SimI2cKernel& k, FakePpdev& p) : i2c(k), pp(p) {}
            } both(kernel, ppdev);
            set_syscalls(&both);
            const RunResult r = run_args(with(c.bus, command));
            set_syscalls(nullptr);
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.err, "iicadj: " + c.line + "\n");
            EXPECT_EQ(r.out, "") << "nothing after the reason";
            EXPECT_EQ(monitor.write_transfers(), 0);
            EXPECT_EQ(ppdev.unbounded_waits, 0);
        }
    }
}

class AdapterFaults : public BusFaults {
protected:
    void SetUp() override {
        BusFaults::SetUp();
        adapter_ = &kernel_.add({.path = "/dev/i2c-5", .bus = &monitor_.port()});
        set_syscalls(&kernel_);
    }
    RunResult run(const std::vector<std::string>& command) { return run_args(with({"--i2c", "5"}, command)); }

    SimBus monitor_;
    SimI2cKernel kernel_;
    SimAdapter* adapter_ = nullptr;
};

// An adapter unplugged mid-restore: the frames it never sent are counted, status 3.
TEST_F(AdapterFaults, AnAdapterGoneMidRestoreSaysHowManyFramesWereNotWritten) {
    adapter_->gone_after = 2 + 10;  // the presence check and its unused address, then ten frames
    const RunResult r = run({"eeprom", "restore", "image.bin"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "iicadj: /dev/i2c-5: the adapter is gone (54 frames not written): plug it in again or load its "
                     "driver, then start again\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(monitor_.accepted_frames().size(), 10u);
}

// A device at the unused address whose reads fail leaves nothing that can tell a held line:
// the command goes on, and a note says what could not be told.
TEST_F(AdapterFaults, WhereNoReadCanTellAHeldLineTheCommandGoesOnAndSaysSo) {
    adapter_->other_device = 0x7F;
    adapter_->other_read_errno = EOPNOTSUPP;
    const RunResult r = run({"vcp", "set", "10", "50"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "iicadj: note: cannot tell whether SDA is held low: an address no device uses answered and a read "
                     "there failed (Operation not supported); went on as if the line were free\n");
}

// Gone after two EDID frames: the adapter is named, not a write-protected EEPROM.
TEST_F(AdapterFaults, AnAdapterGoneMidEdidWriteIsNamedAsGone) {
    adapter_->gone_after = 2 + 2;
    const RunResult r = run({"edid", "write", "edid.bin"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "iicadj: /dev/i2c-5: the adapter is gone: plug it in again or load its driver, then start again\n");
}

// An adapter that times out is no display's refusal: said as the adapter's, with the line it
// may mean; probe says it too. A driver holding the address mid-run is status 3.
TEST_F(AdapterFaults, TimeoutsAndAHeldAddressAreNamedAsTheAdapters) {
    adapter_->times_out = true;
    const std::string timed_out = "/dev/i2c-5: the adapter timed out (a line held?): check the cable and the monitor's power";
    for (const auto& command : kBusCommands) {
        SCOPED_TRACE(words(command));
        const RunResult r = run(command);
        EXPECT_EQ(r.status, 1);
        if (command[0] == "probe")
            EXPECT_EQ(r.out, "line levels: not visible through an I2C adapter\nno display answers at 0x37 (" + timed_out + ")\n");
        else
            EXPECT_EQ(r.err, "iicadj: " + timed_out + "\n");
    }
    adapter_->times_out = false;
    adapter_->rdwr = false;
    adapter_->driver_address = 0x37;
    const RunResult r = run({"vcp", "set", "10", "50"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("a kernel driver holds the address 0x37"), std::string::npos) << r.err;
}

// probe waits as the other commands do: a display busy for its first checks (an EEPROM
// write cycle) is found, on both transports.
TEST_F(BusFaults, ProbeWaitsForABusyDisplayAsTheOtherCommandsDo) {
    for (const std::vector<std::string>& transport : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        SCOPED_TRACE(words(transport));
        RunResult r = run_sim(with(transport, {"--sim-fault", "busy=20", "probe"}));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\ndisplay answers at 0x37\n"), std::string::npos) << r.out;
        r = run_sim(with(transport, {"--sim-fault", "absent", "probe"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.ends_with("no display answers at 0x37\nno EDID at 0x50\n")) << r.out;
    }
}

// --tries resends a frame the display refused once: with 1 the refusal stands.
TEST_F(BusFaults, TriesResendARefusedFrame) {
    for (const std::vector<std::string>& transport : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        for (const auto& [command, fault] : {std::pair{std::vector<std::string>{"vcp", "set", "10", "50"}, "nack=1:4"},
                                            std::pair{std::vector<std::string>{"eeprom", "restore", "image.bin"}, "nack=5:9"},
                                            std::pair{std::vector<std::string>{"edid", "write", "edid.bin"}, "nack=2:9"}}) {
            SCOPED_TRACE(words(transport) + words(command) + fault);
            const std::vector<std::string> faulty = with(transport, {"--sim-fault", fault});
            EXPECT_EQ(run_sim(with(faulty, command)).status, 1);
            const RunResult r = run_sim(with(with(faulty, {"--tries", "3"}), command));
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        }
    }
}

// The decoded wire of an EDID write: --wait-factor 2 lengthens each gap between transfers by
// exactly its wait (5 ms after the presence check, 50 ms after each write frame, 100 ms
// between the read request and the block read), and nothing else changes.
TEST_F(BusFaults, WaitFactorTwoDoublesEveryWaitOnTheWire) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    ASSERT_EQ(run_sim({"--trace", "one.vcd", "edid", "write", "edid.bin"}).status, 0);
    ASSERT_EQ(run_sim({"--wait-factor", "2", "--trace", "two.vcd", "edid", "write", "edid.bin"}).status, 0);
    const DecodedBus one = decode_i2c_trace("one.vcd");
    const DecodedBus two = decode_i2c_trace("two.vcd");
    ASSERT_TRUE(one.ok && two.ok) << one.error << two.error;
    ASSERT_EQ(one.transfers.size(), 11u);
    ASSERT_EQ(two.transfers.size(), one.transfers.size());
    const std::vector<std::uint64_t> waits_us{5000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 100000};
    for (std::size_t i = 0; i + 1 < one.transfers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(two.transfers[i].bytes, one.transfers[i].bytes);
        const std::uint64_t gap_one = one.transfers[i + 1].start_us - one.transfers[i].stop_us;
        const std::uint64_t gap_two = two.transfers[i + 1].start_us - two.transfers[i].stop_us;
        EXPECT_GE(gap_one, waits_us[i]);
        EXPECT_EQ(gap_two - gap_one, waits_us[i]);
    }
    EXPECT_EQ(run_sim({"--wait-factor", "0.5", "probe"}).status, 2);
    EXPECT_EQ(run_sim({"--wait-factor", "11", "probe"}).status, 2);
    EXPECT_EQ(run_sim({"--tries", "0", "probe"}).status, 2);
}

}  // namespace

// A script names the bus by its connector as detect prints it, or by the adapter's name; a
// name that fits no bus stops every command with status 3 and the buses there are.
TEST_F(BusFaults, ABusIsNamedByItsConnectorAndAnUnknownNameListsTheBuses) {
    for (const char* name : {"card0-VGA-1", "VGA-1", "iicadj simulated adapter", "0"}) {
        SCOPED_TRACE(name);
        const RunResult r = run_sim({"--i2c", name, "probe"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("line levels: not visible")) << r.out;
    }
    for (const auto& command : kBusCommands) {
        SCOPED_TRACE(words(command));
        const RunResult r = run_sim(with({"--i2c", "DVI-I-1"}, command));
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "iicadj: no I2C bus is named 'DVI-I-1': name one by its connector, name or number:\n"
                         "  /dev/i2c-0  card0-VGA-1  \"iicadj simulated adapter\"\n");
        EXPECT_EQ(r.out, "");
    }
}
