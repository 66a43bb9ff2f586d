// The frames over i2c-dev, through the system-call seam: a simulated kernel adapter clocks
// each message onto the simulated monitor's lines, so the monitor's own log shows what an
// adapter would have put on the wire.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "bus/frames.h"
#include "bus/presence.h"
#include "bus/memory_frame.h"
#include "bus/transport.h"
#include "platform/hw/i2c_dev.h"
#include "platform/hw/syscalls.h"
#include "sim/kernel_i2c.h"
#include "support/sim_bus.h"
#include "support/scratch_dir.h"
#include "support/sim_i2c.h"

namespace {

class I2cDevTest : public SimBusTest {
protected:
    void TearDown() override {
        bus_transport_reset();
        set_syscalls(nullptr);
        SimBusTest::TearDown();
    }
};

// One of each frame kind, as the screens send them, and what came back.
struct Exchange {
    int presence = -1;
    int vcp = -1;
    int write_level = -1;
    Bytes read;
};

Exchange every_frame_kind() {
    Exchange x;
    x.presence = presence_chk();
    x.vcp = set_vcp(0x10, 0x42);
    MemoryFrame frame;
    open_memory_write(frame, 0xAE, 0x80, 16);
    for (int i = 0; i < 16; ++i) frame.send(static_cast<std::uint8_t>(0xA0 + i));
    x.write_level = frame.end();
    send_memory_read(0xAE, 0x80);
    block_read([&](int, int b) { x.read.push_back(static_cast<std::uint8_t>(b)); });
    return x;
}

// The monitor's log of one run: frames with their verdicts, reads, presence checks.
struct MonitorLog {
    std::vector<Bytes> frames;
    std::vector<bool> accepted;
    std::vector<Bytes> reads;
    int presence_checks = 0;
    bool operator==(const MonitorLog&) const = default;
};

MonitorLog log_of(SimBus& bus) {
    MonitorLog l;
    for (const SimFrame& f : bus.frames()) {
        l.frames.push_back(f.bytes);
        l.accepted.push_back(f.accepted);
    }
    l.reads = bus.block_reads();
    l.presence_checks = bus.presence_checks();
    return l;
}

TEST_F(I2cDevTest, EveryFrameKindReachesTheMonitorAsFromTheLineMaster) {
    const Exchange by_lines = every_frame_kind();
    const MonitorLog lines_log = log_of(sim());
    ASSERT_EQ(lines_log.frames.size(), 3u);
    ASSERT_EQ(lines_log.presence_checks, 1);

    sim().reset();
    SimI2c i2c(sim());
    const Exchange by_adapter = every_frame_kind();
    EXPECT_EQ(log_of(sim()), lines_log);

    EXPECT_EQ(by_adapter.presence, 0);
    EXPECT_EQ(by_adapter.vcp, 1);
    EXPECT_EQ(by_adapter.write_level, 0);
    EXPECT_EQ(by_adapter.read, by_lines.read);
    EXPECT_EQ(sim().vcp(0x10), 0x42);
    EXPECT_EQ(sim().eeprom_bytes(0xAE, 0x80, 3), (Bytes{0xA0, 0xA1, 0xA2}));
    // One message a frame, and after the answered presence check one to an address no device
    // uses, which must stay silent (a held data line would answer it too).
    EXPECT_EQ(i2c.kernel().log().rdwr_calls, 6);
    EXPECT_TRUE(sim().lines_released());
}

// A logic analyser's decoder reads the same transfers off the lines from both masters.
TEST_F(I2cDevTest, DecodedWireIsTheSameFromBothMasters) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    ScratchDir scratch("iicadj-i2c-trace", ScratchDir::Enter::No);
    auto decoded = [&](bool over_adapter, const std::string& name) {
        sim().reset();
        const std::string path = (scratch / name).string();
        EXPECT_TRUE(sim().start_trace(path));
        {
            std::unique_ptr<SimI2c> i2c = over_adapter ? std::make_unique<SimI2c>(sim()) : nullptr;
            every_frame_kind();
        }
        sim().stop_trace();
        return decode_i2c_trace(path);
    };
    const DecodedBus lines = decoded(false, "lines.vcd");
    const DecodedBus adapter = decoded(true, "adapter.vcd");
    ASSERT_TRUE(lines.ok) << lines.error;
    ASSERT_TRUE(adapter.ok) << adapter.error;
    // The adapter adds one transfer: right after the answered presence check, the address no
    // device uses (0xFE on the wire), not acknowledged.
    ASSERT_EQ(adapter.transfers.size(), 6u);  // presence check, the unused address, three frames, one read
    EXPECT_EQ(adapter.transfers[1].address, 0xFE);
    EXPECT_FALSE(adapter.transfers[1].address_ack);
    auto same_as_lines = adapter.transfers;
    same_as_lines.erase(same_as_lines.begin() + 1);
    ASSERT_EQ(same_as_lines.size(), lines.transfers.size());
    for (std::size_t i = 0; i < lines.transfers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(same_as_lines[i].address, lines.transfers[i].address);
        EXPECT_EQ(same_as_lines[i].address_ack, lines.transfers[i].address_ack);
        EXPECT_EQ(same_as_lines[i].bytes, lines.transfers[i].bytes);
        EXPECT_EQ(same_as_lines[i].acks, lines.transfers[i].acks);
    }
}

// A refused address or byte fails the whole frame; the callers see what a refused frame
// on the lines gives them.
TEST_F(I2cDevTest, ARefusedAddressOrByteFailsTheWholeFrame) {
    const struct {
        const char* name;
        NackFault nack;
        int err;
    } cases[] = {
        {"address of the Set-VCP frame", {1, 0}, ENXIO},
        {"its VCP code", {1, 4}, EREMOTEIO},
        {"its checksum", {1, 7}, EREMOTEIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults f;
        f.nacks = {c.nack};
        sim().reset(f);
        SimI2c i2c(sim());
        EXPECT_EQ(set_vcp(0x12, 0x34), 0);
        EXPECT_EQ(i2c.transport().last_error(), c.err);
        EXPECT_EQ(sim().vcp(0x12), sim::kVcpUnset);
        EXPECT_TRUE(sim().lines_released());
        EXPECT_EQ(set_vcp(0x12, 0x34), 1);  // each fault fires once
    }
}

// A display that takes the read request but refuses its read address: both transports say
// so from the block read, whose bytes read as released lines.
// What the adapter's errors and a held data line make of a presence check: no answer, and
// the fault named as the bus's, with what to do. The kernel driver on the address is named
// from sysfs where it links one.
TEST_F(I2cDevTest, AdapterErrorsAndAHeldLineAreTheBussFaultNotAnAnswer) {
    ScratchDir sys("iicadj-sysfs", ScratchDir::Enter::No);
    std::filesystem::create_directories(sys.path() / "bus/i2c/drivers/ddcci");
    std::filesystem::create_directories(sys.path() / "bus/i2c/devices/4-0037");
    std::filesystem::create_directory_symlink("../../../../bus/i2c/drivers/ddcci", sys.path() / "bus/i2c/devices/4-0037/driver");
    const std::string path = SimI2c::kPath;
    const struct {
        const char* name;
        std::function<void(SimAdapter&, SimFaults&)> set;
        BusFault::Kind kind;
        std::string line;
    } cases[] = {
        {"a display that answers", [](SimAdapter&, SimFaults&) {}, BusFault::kNone, ""},
        {"no display", [](SimAdapter&, SimFaults& f) { f.absent = true; }, BusFault::kNone, ""},
        {"SDA held low", [](SimAdapter&, SimFaults& f) { f.sda_stuck_low = true; }, BusFault::kLineHeld,
         "every address answers: SDA held low? check the cable and the monitor's power"},
        {"timed out", [](SimAdapter& a, SimFaults&) { a.times_out = true; }, BusFault::kTimedOut,
         path + ": the adapter timed out (a line held?): check the cable and the monitor's power"},
        {"gone", [](SimAdapter& a, SimFaults&) { a.gone = true; }, BusFault::kGone,
         path + ": the adapter is gone: plug it in again or load its driver, then start again"},
        {"a driver on the address",
         [](SimAdapter& a, SimFaults&) {
             a.rdwr = false;
             a.driver_address = 0x37;
         },
         BusFault::kAddressHeld,
         path + ": the kernel driver ddcci holds the address 0x37: unbind it (echo 4-0037 | sudo tee " +
             sys.path().string() + "/bus/i2c/drivers/ddcci/unbind) or unload it (sudo modprobe -r ddcci)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults;
        SimAdapter adapter;
        c.set(adapter, faults);
        const bool gone = adapter.gone;
        adapter.gone = false;  // it goes after the open
        sim().reset(faults);
        SimI2c i2c(sim(), adapter);
        i2c.device().set_sys_root(sys.path().string());
        i2c.adapter().gone = gone;
        const bool answers = c.kind == BusFault::kNone && !faults.absent;
        EXPECT_EQ(presence_chk(), answers ? 0 : 1);
        const BusFault fault = bus_fault();
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.problem.line(), c.line);
    }
}

// A block of zeros is read as the monitor's only when an address no device uses stays silent.
TEST_F(I2cDevTest, AnAllZeroBlockFromAHeldLineIsAFailedRead) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        SimFaults faults;
        faults.sda_stuck_low = held;
        sim().reset(faults);
        std::fill(sim().monitor().eeprom().begin(), sim().monitor().eeprom().end(), 0);
        SimI2c i2c(sim());
        int first = -1;
        const int level = block_read([&](int i, int byte) {
            if (i == 0) first = byte;
        });
        EXPECT_EQ(level, held ? 1 : 0);
        EXPECT_EQ(first, held ? 0xFF : 0x00) << "a failed read reads as released lines";
        EXPECT_EQ(bus_fault().kind, held ? BusFault::kLineHeld : BusFault::kNone);
    }
}

// The zero-length write to the unused address is only the quick test of a held data line:
// an adapter that reports such writes done at every address, or a device at that address,
// leave a working bus working, the display's zeros included; a held line is still named.
TEST_F(I2cDevTest, AHeldLineIsConfirmedByReadsNotByAZeroLengthWriteAlone) {
    const struct {
        const char* name;
        SimAdapter adapter;
        bool held;
    } cases[] = {
        {"zero-length writes done everywhere", {.path = SimI2c::kPath, .zero_length_done_everywhere = true}, false},
        {"a device at 0x7F", {.path = SimI2c::kPath, .other_device = 0x7F, .other_reads = 0x5A}, false},
        {"a device at 0x7F that reads 0x00", {.path = SimI2c::kPath, .other_device = 0x7F, .other_reads = 0x00}, false},
        {"SDA held, zero-length writes done everywhere", {.path = SimI2c::kPath, .zero_length_done_everywhere = true}, true},
        {"SDA held, a device at 0x7F", {.path = SimI2c::kPath, .other_device = 0x7F, .other_reads = 0x00}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults;
        faults.sda_stuck_low = c.held;
        sim().reset(faults);
        // Block A8 all zeros, for the block read; the EDID stays as it is.
        std::fill_n(sim().monitor().eeprom().begin(), 256, 0);
        SimI2c i2c(sim(), c.adapter);
        for (int round = 0; round < 2; ++round) {  // the second check as the first
            SCOPED_TRACE(round);
            EXPECT_EQ(presence_chk(), c.held ? 1 : 0);
            EXPECT_EQ(bus_fault().kind, c.held ? BusFault::kLineHeld : BusFault::kNone);
            if (!c.held) {
                EXPECT_EQ(set_vcp(0x10, 0x42), 1);
            }
            send_memory_read(0xA8, 0x00);
            EXPECT_EQ(block_read([](int, int) {}), c.held ? 1 : 0) << "the display's zeros are its answer";
        }
        if (!c.held) {
            EXPECT_EQ(sim().vcp(0x10), 0x42);
        }
    }
}

TEST_F(I2cDevTest, ARefusedReadAddressIsReportedByTheBlockRead) {
    for (const bool over_adapter : {false, true}) {
        SCOPED_TRACE(over_adapter ? "i2c-dev" : "lines");
        SimFaults f;
        f.nacks = {{2, 0}};  // the first address after frame 1, the read request
        sim().reset(f);
        std::unique_ptr<SimI2c> i2c = over_adapter ? std::make_unique<SimI2c>(sim()) : nullptr;
        EXPECT_EQ(send_memory_read(0xAE, 0x80), 0);
        Bytes got;
        EXPECT_EQ(block_read([&](int, int b) { got.push_back(static_cast<std::uint8_t>(b)); }), 1);
        EXPECT_EQ(got, Bytes(128, 0xFF));
        EXPECT_TRUE(sim().lines_released());
        EXPECT_EQ(send_memory_read(0xAE, 0x80), 0);
        EXPECT_EQ(block_read([](int, int) {}), 0) << "the fault fires once";
    }
}

TEST_F(I2cDevTest, MemoryFramesQueueTheirBytesAndReportTheFrameAtTheChecksum) {
    SimFaults f;
    f.nacks = {{1, 8}};  // the data byte of the self-raster frame
    sim().reset(f);
    SimI2c i2c(sim());
    MemoryFrame frame;
    open_memory_write(frame, 0xAE, 0x7A, 1);
    EXPECT_EQ(frame.send(0x00), 0) << "queued, not yet on the wire";
    EXPECT_TRUE(sim().frames().empty());
    EXPECT_EQ(frame.end(), 1);
    ASSERT_EQ(sim().frames().size(), 1u);
    EXPECT_FALSE(sim().frames()[0].accepted);
    // A frame given up before its checksum never reaches the wire.
    MemoryFrame dropped;
    open_memory_write(dropped, 0xAE, 0x7A, 1);
    dropped.stop();
    EXPECT_EQ(sim().frames().size(), 1u);
}

TEST_F(I2cDevTest, SilentBusReadsAsReleasedLines) {
    sim().reset(SimFaults{.absent = true});
    SimI2c i2c(sim());
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(i2c.transport().last_error(), ENXIO);
    EXPECT_EQ(set_vcp(0xE0, 0), 0);
    send_memory_read(0xAE, 0x80);
    int ff = 0;
    block_read([&](int, int b) { ff += b == 0xFF; });
    EXPECT_EQ(ff, 128);
}

// Drivers that refuse combined transfers, or zero-length messages, get the fallbacks; the
// monitor sees the same frames.
TEST_F(I2cDevTest, FallbacksForDriversWithoutCombinedTransfersOrZeroLengthWrites) {
    const struct {
        const char* name;
        bool rdwr, zero_length;
        bool plain_expected;
    } cases[] = {
        {"no I2C_RDWR", false, true, true},
        {"no zero-length message", true, false, false},
        {"neither", false, false, true},
    };
    const Exchange by_lines = every_frame_kind();
    const MonitorLog lines_log = log_of(sim());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().reset();
        SimI2c i2c(sim(), SimAdapter{.path = SimI2c::kPath, .rdwr = c.rdwr, .zero_length = c.zero_length});
        const Exchange x = every_frame_kind();
        EXPECT_EQ(x.presence, 0);
        EXPECT_EQ(x.vcp, 1);
        EXPECT_EQ(x.write_level, 0);
        EXPECT_EQ(x.read, by_lines.read);
        EXPECT_EQ(i2c.device().combined_transfers(), !c.plain_expected);
        EXPECT_EQ(i2c.kernel().log().plain_writes > 0, c.plain_expected);
        // The presence check became a one-byte read: no address-only transfer, one more read.
        MonitorLog l = log_of(sim());
        EXPECT_EQ(l.presence_checks, 0);
        ASSERT_EQ(l.reads.size(), 2u);
        EXPECT_EQ(l.reads[0].size(), 1u);
        l.reads.erase(l.reads.begin());
        l.presence_checks = lines_log.presence_checks;
        EXPECT_EQ(l, lines_log);
    }
}

TEST_F(I2cDevTest, AdapterTimeoutAndRetriesAreSet) {
    SimI2c i2c(sim());
    EXPECT_EQ(i2c.kernel().log().timeout_10ms, static_cast<long>(i2c_dev::kTimeout10Ms));
    EXPECT_EQ(i2c.kernel().log().retries, static_cast<long>(i2c_dev::kRetries));
}

// A driver that sleeps in a transfer is woken by the alarm; no call waits unbounded.
TEST_F(I2cDevTest, ASleepingDriverIsInterruptedByTheAlarm) {
    SimI2c i2c(sim(), SimAdapter{.path = SimI2c::kPath, .hangs = true});
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(set_vcp(0x10, 1), 0);
    send_memory_read(0xAE, 0x80);
    block_read([](int, int) {});
    EXPECT_EQ(i2c.kernel().log().unbounded_waits, 0);
    EXPECT_EQ(i2c.kernel().log().interrupted, 4);
}

// Each way an adapter cannot be used says so in one line, with what to do.
TEST_F(I2cDevTest, OpenFailuresSayWhyAndWhatToDo) {
    const struct {
        const char* name;
        SimAdapter adapter;
        std::string text;
    } cases[] = {
        {"no such device", {.path = "/dev/i2c-9", .open_errno = ENOENT},
         "/dev/i2c-9 does not exist: load the i2c-dev module (sudo modprobe i2c-dev)"},
        {"permission denied", {.path = "/dev/i2c-9", .open_errno = EACCES},
         "/dev/i2c-9: permission denied: join the group i2c (sudo usermod -aG i2c $USER, then log in again)"},
        {"not an adapter", {.path = "/dev/i2c-9", .is_adapter = false}, 
         "/dev/i2c-9 is not an I2C adapter: name an adapter's number (iicadj detect lists them)"},
        {"SMBus only", {.path = "/dev/i2c-9", .plain_i2c = false},
         "/dev/i2c-9: the adapter does SMBus only, not plain I2C: use another adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimI2cKernel kernel;
        kernel.add(c.adapter);
        set_syscalls(&kernel);
        I2cDevice dev;
        EXPECT_FALSE(dev.open(i2c_device_path("9")));
        EXPECT_EQ(dev.error(), c.text);
        EXPECT_EQ(dev.error().find('\n'), std::string::npos);
        EXPECT_EQ(kernel.log().open_fds, 0) << "a refused adapter is closed again";
        set_syscalls(nullptr);
    }
}

TEST(I2cDevicePath, NumberNameOrPath) {
    EXPECT_EQ(i2c_device_path("3"), "/dev/i2c-3");
    EXPECT_EQ(i2c_device_path("i2c-12"), "/dev/i2c-12");
    EXPECT_EQ(i2c_device_path("/dev/i2c-5"), "/dev/i2c-5");
    EXPECT_EQ(i2c_device_path("./i2c-x"), "./i2c-x");
    EXPECT_EQ(i2c_device_path("2", "/tmp/dev"), "/tmp/dev/i2c-2");
}

}  // namespace
