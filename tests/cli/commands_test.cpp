// The commands against the simulated monitor, kept in a monitor-state file between runs. They
// run in this process on the virtual clock, with the program's own parser and wiring.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "model/sfd.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "support/sim_bus.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kImage = 1024;

class Commands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A monitor whose every EEPROM byte is different from its neighbours', but for a real
        // EDID in block AE from 0x80 (a demo model's), which the EDID commands accept.
        SimMonitor m;
        for (std::size_t i = 0; i < kImage; ++i) m.eeprom()[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const Bytes record = read_bytes(fs::path(IICADJ_DEMO_DIR) / "CRT17A.SFD");
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data)), 128, m.eeprom().begin() + 0x380);
        ASSERT_TRUE(save_monitor_state(state_.string(), m));
        ASSERT_TRUE(fs::exists(state_));
    }

    // The EEPROM the state file holds, in block order.
    Bytes state_eeprom() {
        SimMonitor m;
        std::string error;
        EXPECT_TRUE(load_monitor_state(state_.string(), m, error)) << error;
        return Bytes(m.eeprom().begin(), m.eeprom().end());
    }

    RunResult run_cmd(std::vector<std::string> args, std::vector<std::string> faults = {}) {
        std::vector<std::string> all{"--monitor-state", state_.string()};
        for (const std::string& f : faults) {
            all.push_back("--sim-fault");
            all.push_back(f);
        }
        all.insert(all.end(), args.begin(), args.end());
        return run_sim(all);
    }

    fs::path state_ = "monitor.state";
};

TEST_F(Commands, BackupIsTheMonitorsEepromInBlockOrder) {
    const RunResult r = run_cmd({"eeprom", "backup", "image.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_bytes("image.bin"), state_eeprom());
    // Sixteen read requests (each 256-byte block in two halves, twice), each with its pause.
    EXPECT_EQ(std::count(clock_.sleeps.begin(), clock_.sleeps.end(), 100u), 16);

    // To standard output ("-") the image is all that goes there: a script redirects it.
    const RunResult piped = run_cmd({"eeprom", "backup", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), state_eeprom());
}

TEST_F(Commands, RestoreOfAChangedImageChangesExactlyThoseBytes) {
    const Bytes before = state_eeprom();
    Bytes image = before;
    for (std::size_t at : {std::size_t{0}, std::size_t{0x1FF}, std::size_t{0x385}}) image[at] ^= 0x5A;
    write_bytes("image.bin", image);
    const RunResult r = run_cmd({"eeprom", "restore", "image.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "restored and verified 1024 bytes\n");
    EXPECT_EQ(state_eeprom(), image);

    // One block alone, from a 256-byte image.
    Bytes block(image.begin() + 0x200, image.begin() + 0x300);
    block[0x10] ^= 0xFF;
    write_bytes("ac.bin", block);
    ASSERT_EQ(run_cmd({"eeprom", "restore", "--block", "ac", "ac.bin"}).status, 0);
    image[0x210] ^= 0xFF;
    EXPECT_EQ(state_eeprom(), image);
}

TEST_F(Commands, AMonitorThatDoesNotKeepWhatIsWrittenEndsWithStatus1AndNamesTheBytes) {
    Bytes image = state_eeprom();
    Bytes edid(image.begin() + 0x380, image.end());  // block AE from 0x80
    image[0x385] ^= 0x01;  // block AE offset 85
    write_bytes("image.bin", image);
    edid[0x15] ^= 0x01;  // the image width: a block the checks still accept
    edid[127] = 0;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[static_cast<std::size_t>(i)];
    edid[127] = static_cast<std::uint8_t>(-sum);
    write_bytes("edid.bin", edid);
    // Every byte new: with a write-protected EEPROM no frame reads back as written.
    Bytes inverted = state_eeprom();
    for (std::uint8_t& b : inverted) b = static_cast<std::uint8_t>(~b);
    write_bytes("inverted.bin", inverted);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* fault;
        std::string named;
        bool write_protected = false;  // the hint that the EEPROM took nothing
    };
    const Case cases[] = {
        {"restore, read-only EEPROM", {"eeprom", "restore", "image.bin"}, "eeprom-ro", "AE:85 wrote "},
        {"restore, corrupted reads", {"eeprom", "restore", "image.bin"}, "corrupt=0x20:40", "A8:20 wrote "},
        {"edid write, read-only EEPROM", {"edid", "write", "edid.bin"}, "eeprom-ro", "AE:95 wrote "},
        {"edid write, corrupted reads", {"edid", "write", "edid.bin"}, "corrupt=7:80", "AE:87 wrote "},
        {"restore of new bytes, read-only EEPROM", {"eeprom", "restore", "inverted.bin"}, "eeprom-ro", "A8:00 wrote ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run_cmd(c.args, {c.fault});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
        EXPECT_TRUE(r.err.starts_with("iicadj: verify failed")) << r.err;
        EXPECT_EQ(r.err.find("write-protected?") != std::string::npos, c.write_protected) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// The write-protect hint needs every frame taken and every read-back answered: refused
// frames and an unanswered read-back are named as what happened instead.
TEST_F(Commands, RefusedFramesAndAnUnansweredReadBackAreNamedNotTakenForAWriteProtectedEeprom) {
    Bytes inverted = state_eeprom();
    for (std::uint8_t& b : inverted) b = static_cast<std::uint8_t>(~b);
    write_bytes("inverted.bin", inverted);
    // Every frame of the EDID new, its header and version kept.
    Bytes edid(inverted.begin() + 0x380, inverted.end());
    for (std::size_t i = 0; i < 8; ++i) edid[i] = static_cast<std::uint8_t>(~edid[i]);
    for (std::size_t i : {18, 19}) edid[i] = static_cast<std::uint8_t>(~edid[i]);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + edid[i]);
    edid[127] = static_cast<std::uint8_t>(0x100 - sum);
    write_bytes("edid.bin", edid);
    std::vector<std::string> every_edid_frame;
    for (int frame = 1; frame <= 8; ++frame) every_edid_frame.push_back("nack=" + std::to_string(frame) + ":3");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> faults;
        std::string said;
    } cases[] = {
        {"edid write, every frame refused", {"edid", "write", "--force", "edid.bin"}, every_edid_frame,
         "; the display refused 8 of 8 write frames\n"},
        {"edid write, the read-back refused", {"edid", "write", "--force", "edid.bin"}, {"nack=9:0"},
         "iicadj: the display did not answer the read of the EDID; nothing verified\n"},
        {"restore, eight frames refused", {"eeprom", "restore", "inverted.bin"}, every_edid_frame,
         "iicadj: verify failed: 128 of 1024 bytes differ; the display refused 8 of 64 write frames\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run_cmd(c.args, c.faults);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with(c.said)) << r.err;
        EXPECT_EQ(r.err.find("write-protected"), std::string::npos) << r.err;
    }
}

TEST_F(Commands, WithoutAMonitorEveryBusCommandEndsWithStatus1WithinItsBound) {
    const Bytes image = state_eeprom();
    write_bytes("image.bin", image);
    write_bytes("edid.bin", Bytes(image.begin() + 0x380, image.end()));
    const std::vector<std::vector<std::string>> commands = {
        {"probe"},
        {"vcp", "set", "0x10", "50"},
        {"eeprom", "dump"},
        {"eeprom", "backup", "out.bin"},
        {"eeprom", "restore", "image.bin"},
        {"edid", "read", "-o", "e.bin"},
        {"edid", "write", "edid.bin"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const std::uint64_t start = clock_.now_ms();
        const RunResult r = run_cmd(args, {"absent"});
        EXPECT_EQ(r.status, 1);
        EXPECT_LE(clock_.now_ms() - start, 2100u) << "a bounded wait for the display";
        EXPECT_FALSE(fs::exists("out.bin"));
        EXPECT_FALSE(fs::exists("e.bin"));
    }
    EXPECT_EQ(state_eeprom(), read_bytes("image.bin"));
}

TEST_F(Commands, ARefusedByteMidFrameIsAFailure) {
    // Frame 3 of a restore writes A8:20-2F; a refused data byte there leaves them as they were.
    Bytes image = state_eeprom();
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(~b);
    write_bytes("image.bin", image);
    RunResult r = run_cmd({"eeprom", "restore", "image.bin"}, {"nack=3:10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("A8:20 wrote "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("A8:2F wrote "), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16) << r.out;
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;

    // A refused read request: the block read that follows cannot be trusted.
    r = run_cmd({"eeprom", "backup", "out.bin"}, {"nack=2:4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("did not answer the read of block A8"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("out.bin"));

    // The request taken but the read address refused: the bytes that follow are no backup.
    for (const auto& bus : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        std::vector<std::string> args = bus;
        for (const char* w : {"eeprom", "backup", "out.bin"}) args.push_back(w);
        r = run_cmd(args, {"nack=2:0"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the display did not answer the read of block A8"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("out.bin"));
    }

    // A Set-VCP frame whose checksum is refused.
    r = run_cmd({"vcp", "set", "0x10", "50"}, {"nack=1:7"});
    EXPECT_EQ(r.status, 1);
}

TEST_F(Commands, ABadImageIsRefusedWithStatus2BeforeTheBusIsTouched) {
    write_bytes("short.bin", Bytes(1023, 0));
    write_bytes("long.bin", Bytes(1025, 0));
    write_bytes("block.bin", Bytes(256, 0));
    write_bytes("locked.bin", Bytes(1024, 0));
    ::chmod("locked.bin", 0);
    fs::create_directory("dir.bin");
    const Bytes before = state_eeprom();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"eeprom", "restore", "short.bin"}, "1023 bytes; 1024 wanted"},
        {{"eeprom", "restore", "long.bin"}, "1025 bytes; 1024 wanted"},
        {{"eeprom", "restore", "block.bin"}, "256 bytes; 1024 wanted"},
        {{"eeprom", "restore", "--block", "AA", "short.bin"}, "1023 bytes; 256 wanted"},
        {{"eeprom", "restore", "--block", "A9", "block.bin"}, "bad --block"},
        {{"eeprom", "restore", "missing.bin"}, "No such file"},
        {{"eeprom", "restore", "dir.bin"}, "not a regular file"},
        {{"edid", "write", "block.bin"}, "No EDID header"},
        {{"edid", "write", "short.bin"}, "1023 bytes; an EDID is 1 to 256 blocks of 128 bytes"},
        {{"edid", "write", "missing.sfd"}, "No such file"},
        {{"eeprom", "backup", "no/such/dir/out.bin"}, "cannot write"},
        {{"eeprom", "dump", "--format", "octal"}, "bad --format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        clock_.sleeps.clear();
        const RunResult r = run_cmd(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(clock_.sleeps.empty()) << "the bus was used";
    }
    if (::geteuid() != 0) {  // root reads any file
        const RunResult r = run_cmd({"eeprom", "restore", "locked.bin"});
        EXPECT_EQ(r.status, 2) << r.err;
    }
    EXPECT_EQ(state_eeprom(), before);
}

TEST_F(Commands, DumpIsAnI2cdumpGridOrRawBytes) {
    const Bytes eeprom = state_eeprom();
    RunResult r = run_cmd({"eeprom", "dump", "--block", "0xAA"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 18u) << r.out;
    EXPECT_EQ(lines[0], "block AA");
    EXPECT_EQ(lines[1], "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef");
    std::string row = "00: ";
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        char cell[4];
        const std::uint8_t b = eeprom[0x100 + i];
        std::snprintf(cell, sizeof cell, "%02x ", b);
        row += cell;
        text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    EXPECT_EQ(lines[2], row + "   " + text);
    EXPECT_TRUE(lines[17].starts_with("f0: ")) << lines[17];

    r = run_cmd({"eeprom", "dump", "--format=bin", "-o", "all.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_bytes("all.bin"), eeprom);

    r = run_cmd({"edid", "read"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), Bytes(eeprom.begin() + 0x380, eeprom.end()));

    // What is no file to replace (a device, a pipe: -o /dev/null, -o /dev/stdout into a pipe)
    // is written to as it is.
    r = run_cmd({"edid", "read", "-o", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::mkfifo("edid.pipe", 0600), 0);
    const int reader = ::open("edid.pipe", O_RDONLY | O_NONBLOCK);  // so the writer never waits
    ASSERT_GE(reader, 0);
    r = run_cmd({"edid", "read", "-o", "edid.pipe"});
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes piped(256);
    const ssize_t got = ::read(reader, piped.data(), piped.size());
    ::close(reader);
    piped.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(piped, Bytes(eeprom.begin() + 0x380, eeprom.end()));
}

TEST_F(Commands, EdidWriteFixesARawBlocksChecksumAndSendsAModelsAsItIs) {
    const fs::path model = fs::path(IICADJ_DEMO_DIR) / "CRT17A.SFD";
    const Bytes record = read_bytes(model);
    const auto at = static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data));
    Bytes edid(record.begin() + at, record.begin() + at + 128);
    edid[0x15] ^= 0x01;  // unlike the monitor's block, and its checksum left one off
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[static_cast<std::size_t>(i)];
    const auto good = static_cast<std::uint8_t>(-sum);
    edid[127] = static_cast<std::uint8_t>(good + 1);
    write_bytes("raw.bin", edid);
    RunResult r = run_cmd({"edid", "write", "raw.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    char warning[96];
    std::snprintf(warning, sizeof warning, "iicadj: warning: raw.bin has a wrong EDID checksum (0x%02X); writing 0x%02X\n",
                  unsigned{edid[127]}, unsigned{good});
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    Bytes stored = state_eeprom();
    Bytes expect = edid;
    expect[127] = good;
    EXPECT_EQ(Bytes(stored.begin() + 0x380, stored.end()), expect);

    // A model file: its block goes out unchanged, as the EEPROM menu writes it.
    r = run_cmd({"edid", "write", model.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "EDID written and verified (128 bytes)\n");
    stored = state_eeprom();
    EXPECT_EQ(Bytes(stored.begin() + 0x380, stored.end()), Bytes(record.begin() + at, record.begin() + at + 128));
}

TEST_F(Commands, VcpSetAndProbe) {
    RunResult r = run_cmd({"vcp", "set", "0x10", "50"});
    ASSERT_EQ(r.status, 0) << r.err;
    SimMonitor m;
    std::string error;
    ASSERT_TRUE(load_monitor_state(state_.string(), m, error));
    EXPECT_EQ(m.vcp(0x10), 50);
    EXPECT_EQ(run_cmd({"vcp", "set", "16", "256"}).status, 2);

    r = run_cmd({"probe"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SCL high, SDA high (idle)\ndisplay answers at 0x37\n"
                     "monitor ICJ 0x1701 \"IICADJ 17A\", serial 17A0017001, week 22 of 1999 (EDID at 0x50)\n");
    r = run_cmd({"probe"}, {"sda-low"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("SCL high, SDA low (not idle")) << r.out;

    // A port that cannot be opened is the bus's fault: the reason, and nothing else.
    r = run_args({"--port", (dir_ / "parport7").string(), "probe"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "iicadj: " + (dir_ / "parport7").string() +
                         " does not exist: load the printer-port modules (sudo modprobe -a parport_pc ppdev)\n");

    // The same for scripts, read back by a JSON parser.
    r = run_cmd({"probe", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(nlohmann::json::parse(r.out),
              nlohmann::json::parse(R"({"bus": "simulated port", "scl": "high", "sda": "high", "idle": true,
                                        "display_answers": true, "problem": null,
                                        "monitor": {"vendor": "ICJ", "product": 5889, "name": "IICADJ 17A",
                                                    "serial": 17001, "serial_text": "17A0017001",
                                                    "made": {"week": 22, "year": 1999}}})"));
    r = run_cmd({"--i2c", "3", "probe", "--json"}, {"absent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(nlohmann::json::parse(r.out),
              nlohmann::json::parse(R"({"bus": "/dev/i2c-3", "scl": null, "sda": null, "idle": null,
                                        "display_answers": false, "problem": null, "monitor": null})"));
}

// The trace of one command, decoded by sigrok-cli: the EDID write's eight memory-write frames,
// then the memory-read frame and the block read that verifies them.
TEST_F(Commands, EdidWriteOnTheBusDecodedBySigrok) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    const fs::path model = fs::path(IICADJ_DEMO_DIR) / "CRT15S.SFD";
    const Bytes record = read_bytes(model);
    const auto at = static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data));
    const Bytes edid(record.begin() + at, record.begin() + at + 128);
    const RunResult r = run_cmd({"--trace", "edid.vcd", "edid", "write", model.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const DecodedBus bus = decode_i2c_trace("edid.vcd");
    ASSERT_TRUE(bus.ok) << bus.error;
    ASSERT_EQ(bus.transfers.size(), 11u);  // presence check, 8 writes, read request, block read
    EXPECT_TRUE(bus.transfers[0].bytes.empty());
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const auto& t = bus.transfers[1 + k];
        ASSERT_EQ(t.bytes.size(), 23u);
        EXPECT_EQ(Bytes(t.bytes.begin(), t.bytes.begin() + 6),
                  (Bytes{0x50, 0x94, 0x03, 0xE8, 0xAE, static_cast<std::uint8_t>(0x80 + 16 * k)}));
        EXPECT_EQ(Bytes(t.bytes.begin() + 6, t.bytes.end() - 1),
                  Bytes(edid.begin() + static_cast<std::ptrdiff_t>(16 * k), edid.begin() + static_cast<std::ptrdiff_t>(16 * k + 16)));
        std::uint8_t sum = 0x6E;
        for (std::size_t i = 0; i + 1 < t.bytes.size(); ++i) sum ^= t.bytes[i];
        EXPECT_EQ(t.bytes.back(), sum);
        EXPECT_EQ(t.acks, std::vector<bool>(23, true));
    }
    EXPECT_EQ(bus.transfers[9].bytes, (Bytes{0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70}));
    EXPECT_EQ(bus.transfers[10].address, 0x6F);
    EXPECT_EQ(bus.transfers[10].bytes, edid);
}

}  // namespace

namespace {

// The shipped program on the real clock: no monitor, and the command still ends, by itself.
// It takes a second or two; the bound is far beyond what a loaded machine adds to that, so
// only a command that keeps on asking misses it.
TEST_F(Commands, TheProgramWithoutAMonitorEndsWithStatus1InTime) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_binary("--simulate --sim-fault absent eeprom backup out.bin");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "iicadj: no display answers on the bus\n");
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists("out.bin"));
}

// A reader of standard output that has gone (`iicadj eeprom dump | head -1`) ends a command as
// SIGPIPE does: status 141, nothing on stderr, also where SIGPIPE is ignored and the write
// fails with EPIPE. The pipe's read end is closed before the program starts, so its first
// write meets it.
TEST_F(Commands, AClosedPipeEndsACommandWithStatus141) {
    const std::vector<std::vector<std::string>> commands = {
        {"--simulate", "eeprom", "dump"}, {"--simulate", "edid", "read", "-o", "-"}, {"--version"}};
    for (const bool ignored : {false, true}) {
        for (const auto& words : commands) {
            SCOPED_TRACE(words.back() + (ignored ? ", SIGPIPE ignored" : ""));
            std::array<int, 2> out{}, err{};
            ASSERT_EQ(::pipe(out.data()), 0);
            ASSERT_EQ(::pipe(err.data()), 0);
            ::close(out[0]);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
                ::dup2(out[1], STDOUT_FILENO);
                ::dup2(err[1], STDERR_FILENO);
                std::vector<char*> argv{const_cast<char*>(IICADJ_BINARY)};
                for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
                argv.push_back(nullptr);
                ::execv(IICADJ_BINARY, argv.data());
                ::_exit(127);
            }
            ::close(out[1]);
            ::close(err[1]);
            std::string said;
            char buf[512];
            for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
            ::close(err[0]);
            int raw = 0;
            ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
            const int status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
            EXPECT_EQ(status, 141);
            EXPECT_EQ(said, "");
        }
    }
}

// Past the file-size limit a command's file is not written, as on a full disk: the command
// says so with status 2 and leaves neither the file nor its temporary file; a trace that
// reaches the limit is reported the same way.
TEST_F(Commands, FileSizeLimitIsAFileThatCannotBeWrittenNotASignal) {
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {"--simulate eeprom dump --block A8 -o dump.txt", "iicadj: cannot write dump.txt: File too large\n"},
        {"--simulate --trace t.vcd edid read",
         "iicadj: cannot write trace t.vcd: File too large; the trace is incomplete\n"},
    };
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir_)) before.push_back(e.path().filename().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string cmd = std::string("ulimit -f 1; exec ") + IICADJ_BINARY + " " + c.args +
                                " >/dev/null 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        const std::string err = read_text(dir_ / "err.txt");
        EXPECT_TRUE(err.ends_with(c.error)) << err;
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "err.txt");
        fs::remove(dir_ / "t.vcd");
        std::vector<std::string> now;
        for (const auto& e : fs::directory_iterator(dir_)) now.push_back(e.path().filename().string());
        EXPECT_EQ(now, before);
    }
}

}  // namespace
