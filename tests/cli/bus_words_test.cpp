// The words a technician brings from i2c-tools and the DDC/CI tools: --bus N and -b N name
// the adapter, a VCP code is hexadecimal. What reaches the bus is read from the simulated
// monitor behind a simulated kernel adapter, so a word taken the wrong way shows as a wrong
// frame, not only as a wrong field in the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "app_fixture.h"
#include "platform/hw/syscalls.h"
#include "sim/kernel_i2c.h"
#include "support/sim_bus.h"

namespace {

constexpr std::uint8_t kSetVcpOpcode = 0x03;

class BusWords : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        adapter_ = &kernel_.add({.path = "/dev/i2c-3", .bus = &monitor_.port()});
        set_syscalls(&kernel_);
    }
    void TearDown() override {
        set_syscalls(nullptr);
        AppTest::TearDown();
    }
    // The Set-VCP frames the monitor acted on, as (code, value).
    std::vector<std::pair<int, int>> vcp_frames() const {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& f : monitor_.accepted_frames())
            if (f.size() >= 7 && f[3] == kSetVcpOpcode) out.emplace_back(f[4], f[6]);
        return out;
    }

    SimI2cKernel kernel_;
    SimBus monitor_;
    SimAdapter* adapter_ = nullptr;
};

TEST_F(BusWords, WhatReachesTheBusForEachWayOfWritingIt) {
    struct Case {
        std::vector<std::string> args;
        int code;   // the Set-VCP frame's code and value; -1: nothing may reach the bus
        int value;
    };
    const Case cases[] = {
        {{"--bus", "3", "vcp", "set", "10", "50"}, 0x10, 50},
        {{"-b", "3", "vcp", "set", "10", "50"}, 0x10, 50},
        {{"-b3", "vcp", "set", "e0", "1"}, 0xE0, 1},
        {{"--bus=i2c-3", "vcp", "set", "0x10", "0x32"}, 0x10, 50},
        {{"--i2c", "3", "vcp", "set", "10", "50"}, 0x10, 50},
        {{"--i2c", "/dev/i2c-3", "vcp", "set", "0X12", "255"}, 0x12, 255},
        {{"--i2c", "3", "vcp", "set", "100", "1"}, -1, 0},   // no code has three hex digits
        {{"--i2c", "3", "vcp", "set", "1g", "1"}, -1, 0},
        {{"--i2c", "3", "vcp", "set", "10", "0x100"}, -1, 0},
        {{"-b", "3", "vcp", "set", "10", "x80"}, 0x10, 0x80},  // a value as ddcutil's manual writes it
        {{"-b", "3", "vcp", "set", "10", "X0f"}, 0x10, 0x0F},
        {{"-b", "3", "vcp", "set", "10", "x"}, -1, 0},
        {{"-b", "3", "vcp", "set", "10", "x0x8"}, -1, 0},
        {{"-b", "3", "vcp", "set", "10", "x100"}, -1, 0},
        {{"--bus-k", "3", "probe"}, -1, 0},                  // no longer the port's clock
        {{"--bus-", "3", "probe"}, -1, 0},
        {{"--bus", "3", "--port", "/dev/parport0", "probe"}, -1, 0},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.args) line += w + " ";
        SCOPED_TRACE(line);
        monitor_.reset();
        adapter_->bus = &monitor_.port();  // a fresh monitor on fresh lines
        const RunResult r = run_args(c.args);
        if (c.code < 0) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(monitor_.write_transfers(), 0) << "the bus was touched";
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(vcp_frames(), (std::vector<std::pair<int, int>>{{c.code, c.value}}));
    }
    EXPECT_GT(kernel_.log().rdwr_calls, 0) << "the frames went through the adapter";
}

// The printer port's clock: its new name by any prefix, its old name only in full.
TEST_F(BusWords, PortClockByItsNewNameOrTheOldOneInFull) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"--port-khz=5", 5}, {"--port-k=6", 6}, {"--bus-khz=7", 7}};
    for (const auto& [word, khz] : cases) {
        SCOPED_TRACE(word);
        std::string a0 = "iicadj", a1 = word, a2 = "probe";
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        AppOptions opts;
        EXPECT_EQ(parse_options(3, argv, opts), -1);
        EXPECT_EQ(opts.bus_khz, khz);
        EXPECT_TRUE(opts.i2c_device.empty());
    }
    const RunResult r = run_binary("--bus-kh 3 probe");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("iicadj: unrecognized option '--bus-kh'")) << r.err;
    EXPECT_NE(r.err.find("--port-khz"), std::string::npos) << r.err;
}

}  // namespace
