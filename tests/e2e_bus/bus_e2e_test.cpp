// build/iicadj --simulate in an 80x25 tmux session, checked from outside: the bus trace of
// an EDID write decoded by sigrok-cli, and the monitor state that carries the written EDID
// into the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/sim_bus.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

class BusE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::copy(IICADJ_DEMO_DIR, dir_, fs::copy_options::recursive, ec);
    }

    std::unique_ptr<TmuxSession> start(const std::string& args, const char* backend = "--simulate ") {
        auto s = std::make_unique<TmuxSession>(std::string(IICADJ_BINARY) + " " + backend + args, 80, 25,
                                               "tmux-256color", dir_.string());
        EXPECT_TRUE(s->started());
        EXPECT_TRUE(s->wait_for("MENU Move")) << dump(*s);
        s->settle();
        return s;
    }

    // QUIT, then Y: the program ends with status 1 and keeps the monitor state.
    void quit(TmuxSession& s) {
        s.keys({"Right", "Enter"});  // QUIT is the menu right of EEPROM
        ASSERT_TRUE(s.wait_for("EXIT ADJUSTMENT")) << dump(s);
        s.keys({"y"});
        EXPECT_EQ(s.wait_exit(), 1);
    }

    void edid_round_trip(const char* backend);

    static std::string dump(TmuxSession& s) {
        std::string out = "screen:\n";
        for (const std::string& r : s.screen()) out += r + "\n";
        return out;
    }

    ScratchDir scratch_{"iicadj-bus-e2e", ScratchDir::Enter::No};
    const fs::path& dir_ = scratch_.path();
};

std::string hex_row(const Bytes& b, std::size_t from, std::size_t n) {
    std::string out;
    char text[3];
    for (std::size_t i = from; i < from + n; ++i) {
        std::snprintf(text, sizeof text, "%02X", b[i]);
        out += text;
    }
    return out;
}

// The EEPROM bytes of one block from a monitor state file, by offset.
std::map<int, int> state_block(const fs::path& file, const std::string& block) {
    std::map<int, int> bytes;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, b, off;
        if (!(words >> kind >> b >> off) || kind != "eeprom" || b != block) continue;
        int offset = std::stoi(off, nullptr, 16);
        for (std::string v; words >> v;) bytes[offset++] = std::stoi(v, nullptr, 16);
    }
    return bytes;
}

// The EDID written through the screens with this bus backend, decoded off the lines and read
// back by the next run.
void BusE2E::edid_round_trip(const char* backend) {
    const fs::path state = dir_ / "monitor.state";
    const fs::path trace = dir_ / "edid.vcd";
    {
        auto s = start("--monitor-state " + shell_quote(state.string()) + " --trace " + shell_quote(trace.string()),
                       backend);
        s->keys({"Right", "Right", "Right", "Right", "Enter"});
        ASSERT_TRUE(s->wait_for("Write EDID")) << dump(*s);
        s->keys({"Down", "Enter"});
        ASSERT_TRUE(s->wait_for("EDID Write OK !!")) << dump(*s);
        s->keys({"Escape"});
        ASSERT_TRUE(s->wait_for("Init EEPROM")) << dump(*s);
        quit(*s);
    }

    // Eight memory-write frames of 16 bytes to block 0xAE from 0x80 on, each fully
    // acknowledged with its running XOR, then the memory-read frame and the block read.
    const DecodedBus bus = decode_i2c_trace(trace.string());
    ASSERT_TRUE(bus.ok) << bus.error;
    Bytes edid;
    std::size_t i = 0;
    for (; i < bus.transfers.size() && edid.size() < 128; ++i) {
        const auto& t = bus.transfers[i];
        if (t.bytes.size() != 23 || t.bytes[3] != 0xE8) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(t.address, 0x6E);
        EXPECT_TRUE(t.address_ack);
        EXPECT_EQ(Bytes(t.bytes.begin(), t.bytes.begin() + 6),
                  (Bytes{0x50, 0x94, 0x03, 0xE8, 0xAE, static_cast<std::uint8_t>(0x80 + edid.size())}));
        std::uint8_t sum = 0x6E;
        for (std::size_t k = 0; k + 1 < t.bytes.size(); ++k) sum ^= t.bytes[k];
        EXPECT_EQ(t.bytes.back(), sum);
        EXPECT_EQ(t.acks, std::vector<bool>(23, true));
        edid.insert(edid.end(), t.bytes.begin() + 6, t.bytes.end() - 1);
    }
    ASSERT_EQ(edid.size(), 128u);
    ASSERT_LT(i + 1, bus.transfers.size());
    bool verified = false;
    for (; i + 1 < bus.transfers.size(); ++i) {
        if (bus.transfers[i].bytes != Bytes{0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70}) continue;
        const auto& r = bus.transfers[i + 1];
        EXPECT_EQ(r.address, 0x6F);
        EXPECT_EQ(r.bytes, edid);
        ASSERT_EQ(r.acks.size(), 128u);
        EXPECT_FALSE(r.acks.back());
        verified = true;
        break;
    }
    EXPECT_TRUE(verified) << "no memory-read of 0xAE:0x80 after the write";

    const auto stored = state_block(state, "AE");
    for (int k = 0; k < 128; ++k) {
        ASSERT_TRUE(stored.count(0x80 + k)) << k;
        EXPECT_EQ(stored.at(0x80 + k), edid[static_cast<std::size_t>(k)]) << k;
    }

    // The next run's monitor has it: the read-out of blocks 3 and 4 shows it from 0x180.
    auto s = start("--monitor-state " + shell_quote(state.string()), backend);
    s->keys({"Right", "Right", "Right", "Right", "Enter"});
    ASSERT_TRUE(s->wait_for("Read EEP3/4")) << dump(*s);
    s->keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s->wait_for("180:" + hex_row(edid, 0, 16))) << dump(*s);
    EXPECT_TRUE(s->wait_for("1F0:" + hex_row(edid, 112, 16))) << dump(*s);
    s->keys({"Escape"});
    ASSERT_TRUE(s->wait_for("Init EEPROM")) << dump(*s);
    quit(*s);
}

TEST_F(BusE2E, EdidWrittenInOneRunIsOnTheBusAndReadsBackInTheNext) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    edid_round_trip("--simulate ");
}

// The same through an I2C adapter: the simulated monitor behind the simulated kernel adapter.
TEST_F(BusE2E, EdidOverAnI2cAdapterIsTheSameOnTheWire) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    edid_round_trip("--simulate --i2c 3 ");
}

// A monitor that never answers: the help line says so after a second, the technician leaves
// the presence wait with Esc and the program goes on. A port that cannot be opened is said on
// stderr and the bus stays silent.
TEST_F(BusE2E, PresenceWaitWithoutAMonitorEndsOnEsc) {
    struct Case {
        const char* name;
        const char* backend;
        const char* args;
        const char* notice;
    };
    for (const Case& c :
         {Case{"no monitor", "--simulate ", "--sim-fault absent 2>err.txt",
               "No answer from the display: check its cable and power. Esc gives up."},
          Case{"no such port", "", "--port /nonexistent/parport9 2>err.txt",
               "No answer: /nonexistent/parport9 does not exist. Esc gives up."}}) {
        SCOPED_TRACE(c.name);
        auto s = start(c.args, c.backend);
        s->keys({"Right", "Right", "Enter"});
        ASSERT_TRUE(s->wait_for("PRESET START")) << dump(*s);
        s->keys({"Enter"});
        ASSERT_TRUE(s->wait_for("Do you want to Start auto adjust ?")) << dump(*s);
        s->keys({"y"});
        // After a second without an answer the help line says so, and why.
        ASSERT_TRUE(s->wait_for(c.notice)) << dump(*s);
        s->keys({"Escape"});
        ASSERT_TRUE(s->wait_for("Init CDTTIME")) << dump(*s);
        s->keys({"Right", "Right"});  // to EEPROM, next to QUIT
        quit(*s);
        std::ifstream err(dir_ / "err.txt");
        const std::string said((std::istreambuf_iterator<char>(err)), {});
        if (std::string(c.backend).empty())
            // Before the screens, and again in full once the terminal is back.
            EXPECT_TRUE(said.ends_with("iicadj: the bus could not be used: /nonexistent/parport9 does not exist: "
                                       "load the printer-port modules (sudo modprobe -a parport_pc ppdev)\n"))
                << said;
        else
            EXPECT_EQ(said, "");
    }
}

}  // namespace
