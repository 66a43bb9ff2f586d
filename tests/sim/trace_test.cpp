// Bus traces decoded by an independent decoder, sigrok-cli's I2C decoder, and the form of
// the VCD file itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bus/frames.h"
#include "shell/screen/bus_wait.h"
#include "platform/os/clock.h"
#include "support/scratch_dir.h"
#include "support/sim_bus.h"

namespace {

class TraceTest : public SimBusTest {
protected:
    // Must stay ahead of path_: members are initialized in declaration order, and path_ is built
    // from the directory.
    ScratchDir scratch_{"iicadj-trace", ScratchDir::Enter::No};
    std::string path_ = (scratch_ / "bus.vcd").string();
};


TEST_F(TraceTest, DecoderSeesEveryFrameAndTheBlockRead) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    ASSERT_TRUE(sim().start_trace(path_));
    ASSERT_TRUE(presence_wait());
    set_vcp(0xE0, 0);
    set_vcp(0x00, 0);
    send_memory_frame({0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x00});
    send_memory_frame({0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF});
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xA8, 0x00});
    send_memory_frame({0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80});
    delay_ms(100);
    Bytes read;
    block_read([&](int, int b) { read.push_back(static_cast<std::uint8_t>(b)); });
    sim().stop_trace();

    const DecodedBus bus = decode_i2c_trace(path_);
    ASSERT_TRUE(bus.ok) << bus.error;
    ASSERT_EQ(bus.transfers.size(), 8u);
    EXPECT_EQ(bus.transfers[0].address, 0x6E);  // the presence check
    EXPECT_TRUE(bus.transfers[0].bytes.empty());
    // Each expected frame ends in a checksum the callers above did not pass: the XOR of 6E and the
    // bytes before it. For set_vcp(0xE0, 0) that is 6E^50^84^03^E0^00^00 = 59.
    const std::vector<Bytes> frames = {
        {0x50, 0x84, 0x03, 0xE0, 0x00, 0x00, 0x59},       {0x50, 0x84, 0x03, 0x00, 0x00, 0x00, 0xB9},
        {0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x00, 0x84}, {0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF, 0x7B},
        {0x50, 0x84, 0x03, 0xE7, 0xA8, 0x00, 0xF6},       {0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& t = bus.transfers[i + 1];
        EXPECT_EQ(t.address, 0x6E);
        EXPECT_TRUE(t.address_ack);
        EXPECT_EQ(t.bytes, frames[i]);
        EXPECT_EQ(t.acks, std::vector<bool>(frames[i].size(), true));
    }
    // 6F is the address byte 6E with the read bit set. The bytes handed to the callback must equal
    // those on the wires, and there must be 128 of them, since acks has one entry for each byte.
    const auto& r = bus.transfers[7];
    EXPECT_EQ(r.address, 0x6F);
    EXPECT_TRUE(r.address_ack);
    EXPECT_EQ(r.bytes, read);
    std::vector<bool> acks(128, true);
    acks.back() = false;  // the master ends the read with no acknowledge
    EXPECT_EQ(r.acks, acks);
}

TEST_F(TraceTest, DecoderSeesTheRefusedBytes) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    // The second number counts the bytes after the address from 1: 4 is the code byte 16 and 7 the
    // checksum, which give the false entries at index 3 and 6 below.
    sim().faults().nacks = {{1, 4}, {1, 7}};
    ASSERT_TRUE(sim().start_trace(path_));
    EXPECT_EQ(set_vcp(0x16, 0x80), 0);
    sim().stop_trace();
    const DecodedBus bus = decode_i2c_trace(path_);
    ASSERT_TRUE(bus.ok) << bus.error;
    // One transfer means the refusals neither cut the frame short nor caused it to be sent again.
    ASSERT_EQ(bus.transfers.size(), 1u);
    // The refused code byte is left out of the checksum: 6E^50^84^03^00^80.
    EXPECT_EQ(bus.transfers[0].bytes, (Bytes{0x50, 0x84, 0x03, 0x16, 0x00, 0x80, 0x6E ^ 0x50 ^ 0x84 ^ 0x03 ^ 0x80}));
    EXPECT_EQ(bus.transfers[0].acks, (std::vector<bool>{true, true, true, false, true, true, false}));
}

TEST_F(TraceTest, VcdHasBothLinesIdleFirstAndStrictlyIncreasingTimes) {
    ASSERT_TRUE(sim().start_trace(path_));
    sim().faults().stretch_reads = 3;  // the monitor's own edges come at the master's instants
    set_vcp(0xE0, 0);
    delay_ms(5);
    set_vcp(0xE2, 0);
    sim().stop_trace();
    std::ifstream in(path_);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto scl = text.find("$var wire 1 ! SCL $end");
    const auto sda = text.find("$var wire 1 \" SDA $end");
    ASSERT_NE(scl, std::string::npos);
    ASSERT_NE(sda, std::string::npos);
    EXPECT_LT(scl, sda);
    EXPECT_NE(text.find("$timescale 1 us $end"), std::string::npos);
    EXPECT_NE(text.find("#0\n$dumpvars\n1!\n1\"\n$end\n"), std::string::npos);

    // The header is skipped, so a line starting with # is a time; the value changes name SCL as !
    // and SDA as the double quote.
    std::istringstream lines(text.substr(text.find("$enddefinitions")));
    std::string line;
    long long last = -1;
    int changes_at_last = 0;
    long long first_change = -1;
    while (std::getline(lines, line)) {
        if (line.starts_with("#")) {
            const long long t = std::stoll(line.substr(1));
            EXPECT_GT(t, last) << line;
            last = t;
            changes_at_last = 0;
        } else if (line == "0!" || line == "1!" || line == "0\"" || line == "1\"") {
            if (last > 0 && first_change < 0) first_change = last;
            // The values dumped at time 0 set both lines at once and are not edges. After that,
            // two edges at one time would leave their order open, and a decoder tells a start or
            // stop from data by SDA moving while SCL is high.
            if (last > 0) {
                EXPECT_EQ(++changes_at_last, 1) << "two edges at " << last;
            }
        }
    }
    // Also fails when no edge was found, as first_change is then still -1.
    EXPECT_GE(first_change, 100);  // an idle gap before the first start
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(TraceTest, LongIdleStretchIsNotedAndWrittenShortSoDecodersStayQuick) {
    ASSERT_TRUE(sim().start_trace(path_));
    set_vcp(0xE0, 0);
    delay_ms(10 * 60 * 1000);  // ten minutes at a menu
    set_vcp(0xE2, 0);
    delay_ms(30);              // a wait of the program's own stays as it is
    set_vcp(0xE0, 0);
    sim().stop_trace();
    const std::string text = read_all(path_);
    // The real length is the 600 s delay plus the frame's 5 ms settling wait and another 15 us.
    EXPECT_NE(text.find("$comment idle stretches written as 10 s, real lengths: 600.005015 s before #"),
              std::string::npos)
        << text.substr(text.size() - 200);
    std::istringstream lines(text.substr(text.find("$enddefinitions")));
    long long last = -1, longest = 0;
    int waits_of_35ms = 0;  // 30 ms and the frame's own 5 ms settling wait, plus Delay units
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("#")) continue;
        const long long t = std::stoll(line.substr(1));
        if (last >= 0) longest = std::max(longest, t - last);
        // The window is 100 us wide to admit the short bus delays. The wait before the last frame
        // must be the one gap in it; the ten-minute gap is written as about 10 s.
        if (last >= 0 && t - last >= 35'000 && t - last < 35'100) ++waits_of_35ms;
        last = t;
    }
    EXPECT_LE(longest, static_cast<long long>(VcdTrace::kMaxIdleUs) + 100);
    EXPECT_EQ(waits_of_35ms, 1);
    // Returns where other tests skip, as the checks on the text above have already run.
    if (!sigrok_available()) return;
    const DecodedBus bus = decode_i2c_trace(path_);
    ASSERT_TRUE(bus.ok) << bus.error;
    ASSERT_EQ(bus.transfers.size(), 3u);
    EXPECT_EQ(bus.transfers[1].bytes[3], 0xE2);
}

// A stream that takes *room bytes and then fails as a full disk does.
std::FILE* disk_with_room(std::size_t* room) {
    cookie_io_functions_t io{};
    // The lambda captures nothing so that it converts to a C function pointer; the room left is
    // reached through the cookie.
    io.write = [](void* c, const char*, std::size_t n) -> ssize_t {
        auto* left = static_cast<std::size_t*>(c);
        if (n > *left) {
            errno = ENOSPC;
            return -1;
        }
        *left -= n;
        return static_cast<ssize_t>(n);
    };
    return fopencookie(room, "w", io);
}

TEST_F(TraceTest, WriteFailuresAreKeptAndReported) {
    // Declared ahead of the traces, so the counters the streams point to are destroyed after them.
    std::size_t small = 10, larger = 600;
    VcdTrace no_room;
    EXPECT_FALSE(no_room.open_stream(disk_with_room(&small), "t.vcd"));  // not even the header
    EXPECT_EQ(no_room.error(), "cannot write trace t.vcd: No space left on device");

    VcdTrace some_room;
    ASSERT_TRUE(some_room.open_stream(disk_with_room(&larger), "t.vcd"));
    EXPECT_FALSE(some_room.failed());
    // With a time line such as #200 and a value line for each edge, 8 bytes together, 200 edges
    // need about 1600 bytes, well past the room of 600.
    for (int i = 0; i < 200; ++i) some_room.record(static_cast<std::uint64_t>(200 + i), i % 2 == 0, true);
    // Edges may still sit in the stream's buffer, where no failure shows; the flush forces them
    // out before failed() is asked.
    some_room.flush();
    EXPECT_TRUE(some_room.failed());
    EXPECT_FALSE(some_room.close());
    EXPECT_EQ(some_room.error(), "cannot write trace t.vcd: No space left on device");

    VcdTrace fine;
    ASSERT_TRUE(fine.open(path_));
    fine.record(200, false, true);
    EXPECT_TRUE(fine.close());
    EXPECT_FALSE(fine.failed());
}

}  // namespace
