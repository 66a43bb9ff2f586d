// The EDID commands: edid decode from each source, model set-edid, and the checks edid
// write and model import-edid make before a block goes anywhere.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "model/sfd.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Offset of the 128-byte EDID block inside a model file, which the tests read as the raw bytes of
// an SFD record. It is signed because it is added to vector iterators, whose difference type is
// signed.
constexpr auto kEdidAt = static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data));
// 0x380 is 3 * 256 + 0x80, so the 128 bytes of the EDID end at 0x3FF.
constexpr std::size_t kEdidInEeprom = 0x380;  // block AE from 0x80

// Sets byte 127 so that the 128 bytes of a block add up to 0 modulo 256, as an EDID block must.
// The block comes by value, so the caller's copy stays as it was; it must hold at least 128 bytes.
Bytes fixed_checksum(Bytes b) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += b[i];
    // Unsigned negation wraps, and the cast keeps the low byte: for an extension block that starts
    // 0x02 0x03 and is otherwise zero, the sum is 5 and the checksum 0xFB.
    b[127] = static_cast<std::uint8_t>(-sum);
    return b;
}

// Gives each test a model file M.SFD, its EDID alone in demo.bin and in demo_, and a simulated
// monitor kept in monitor.state that holds the same EDID. Since the three sources agree at the
// start, a test can compare what the commands make of each.
class EdidCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The tests change M.SFD, so they work on a copy and leave the demo model alone.
        fs::copy_file(fs::path(IICADJ_DEMO_DIR) / "CRT17A.SFD", "M.SFD");
        const Bytes record = read_bytes("M.SFD");
        demo_ = Bytes(record.begin() + kEdidAt, record.begin() + kEdidAt + 128);
        write_bytes("demo.bin", demo_);
        SimMonitor m;  // its EEPROM all 0x5A, its EDID the demo model's
        // The fill must come before the EDID is copied in, or it would wipe it. A pattern other
        // than zero lets a comparison of the whole EEPROM show a stray write outside the EDID.
        std::fill(m.eeprom().begin(), m.eeprom().end(), 0x5A);
        std::copy(demo_.begin(), demo_.end(), m.eeprom().begin() + kEdidInEeprom);
        // A fatal failure here keeps the test body from running against a monitor that was never
        // saved.
        ASSERT_TRUE(save_monitor_state("monitor.state", m));
    }
    // Runs a command against the monitor in monitor.state. The option goes ahead of the command
    // words, and since successive runs name the same file, what one run writes the next one finds.
    RunResult on_monitor(std::vector<std::string> args) {
        args.insert(args.begin(), {"--monitor-state", "monitor.state"});
        return run_sim(args);
    }
    // Reads the EEPROM back from the state file, so it shows what the last command left there. A
    // failed load is an EXPECT, as the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    Bytes monitor_eeprom() {
        SimMonitor m;
        std::string error;
        EXPECT_TRUE(load_monitor_state("monitor.state", m, error)) << error;
        return Bytes(m.eeprom().begin(), m.eeprom().end());
    }
    // The demo block with one change, its checksum made right.
    Bytes broken(std::size_t at, std::uint8_t value) const {
        Bytes b = demo_;
        b[at] = value;
        // A change to byte 127 itself would be undone here, which is why the bad checksum case
        // further down flips that byte by hand.
        return fixed_checksum(b);
    }
    // Bytes 0x12 and 0x13 are the EDID's version and revision. The checksum is made right again,
    // so the refusal has to come from the version and not from the sum.
    Bytes version_2_0() const {
        Bytes b = demo_;
        b[0x12] = 2;
        b[0x13] = 0;
        return fixed_checksum(b);
    }
    // The unchanged EDID that decoded, written and imported blocks are compared with; the altered
    // blocks start as copies of it.
    Bytes demo_;
};

// The same block decodes alike from a raw file, a model file, standard input and the monitor.
TEST_F(EdidCommands, DecodeReadsEverySourceAlike) {
    // The output for the raw file is the yardstick: the other sources must give the same JSON to
    // the byte.
    const RunResult raw = run_args({"edid", "decode", "--json", "demo.bin"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    const Json j = Json::parse(raw.out);
    EXPECT_EQ(j["version"], "1.3");
    EXPECT_EQ(j["name"], "IICADJ 17A");
    EXPECT_EQ(j["problems"], Json::array());
    EXPECT_EQ(run_args({"edid", "decode", "--json", "M.SFD"}).out, raw.out);
    EXPECT_EQ(on_monitor({"edid", "decode", "--json"}).out, raw.out);
    // Standard input needs a shell redirection, so this runs the real binary. Standard error goes
    // to the same file, so a stray message would spoil the comparison too.
    const std::string cmd = std::string(IICADJ_BINARY) + " edid decode --json - <demo.bin >piped.txt 2>&1";
    const int piped = std::system(cmd.c_str());
    // std::system returns a wait status and not the exit code, so the code has to be taken out of
    // it.
    EXPECT_EQ(WEXITSTATUS(piped), 0);
    EXPECT_EQ(read_text("piped.txt"), raw.out);

    const RunResult text = run_args({"edid", "decode", "demo.bin"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.starts_with("Block 0, Base EDID:\n")) << text.out;
    EXPECT_TRUE(text.out.ends_with("\nNo problems.\n")) << text.out;
}

// --ddc reads the EDID as a PC does, at 0x50, on the printer-port lines and through an
// adapter alike; a monitor without a DDC port is the monitor's failure.
TEST_F(EdidCommands, ReadAndDecodeOverDdcAsAPcReadsIt) {
    const RunResult raw = run_args({"edid", "decode", "--json", "demo.bin"});
    // With no option the monitor is reached over the printer-port lines, with --i2c through an
    // adapter; both passes must give the same results.
    for (const std::vector<std::string>& bus : {std::vector<std::string>{}, std::vector<std::string>{"--i2c", "3"}}) {
        SCOPED_TRACE(testing::PrintToString(bus));
        // The bus options go in first and on_monitor then puts its own before them, so the second
        // pass runs --monitor-state monitor.state --i2c 3 edid read and so on.
        const auto with_bus = [&](std::vector<std::string> args) {
            args.insert(args.begin(), bus.begin(), bus.end());
            return on_monitor(args);
        };
        RunResult r = with_bus({"edid", "read", "--ddc", "-o", "ddc.bin"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_bytes("ddc.bin"), demo_);
        r = with_bus({"edid", "decode", "--ddc", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, raw.out);
        r = with_bus({"--sim-fault", "ddc-absent", "edid", "read", "--ddc", "-o", "none.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "iicadj: nothing answers at 0x50, where a PC reads the EDID (DDC2B)\n");
        // A failed read must not leave an output file behind, not even an empty one.
        EXPECT_FALSE(fs::exists("none.bin"));
    }
    // --ddc and a file each name a source for the block, so giving both is a usage error, status
    // 2, and not a failure of the monitor.
    const RunResult both = run_args({"edid", "decode", "--ddc", "demo.bin"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("give no FILE"), std::string::npos) << both.err;
    EXPECT_EQ(run_args({"model", "show", "--ddc", "M.SFD"}).status, 2) << "--ddc is for the EDID's reads only";
}

// An error is status 1 with the problem named; a warning alone is still 0; a file of the
// wrong size, a missing one, or no monitor is 2, 2 and 1.
TEST_F(EdidCommands, DecodeStatusFollowsTheChecks) {
    struct Case {
        const char* name;
        Bytes block;
        int status;
        const char* problem;
    };
    // Bytes 0x36 and 0x37 hold the first detailed timing's pixel clock, low byte first, in units
    // of 10 kHz, so 1 and 0 make 10 kHz. Except in the bad checksum case the sum is made right
    // again, so it cannot be what sets the status.
    const Case cases[] = {
        {"no header", broken(0, 0x01), 1, "No EDID header"},
        {"bad checksum", [&] { Bytes b = demo_; b[127] ^= 1; return b; }(), 1, "Checksum is 0x"},
        {"version 2.0", version_2_0(), 1, "Version 2.0"},
        {"a 10 kHz clock", [&] { Bytes b = demo_; b[0x36] = 1; b[0x37] = 0; return fixed_checksum(b); }(), 1,
         "under 10 MHz"},
        {"week 60", broken(0x10, 60), 0, "Week 60 of manufacture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes("case.bin", c.block);
        const RunResult r = run_args({"edid", "decode", "--json", "case.bin"});
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << r.out;
        // The JSON must stay well formed when the status is 1, since a script may read the
        // problems from it.
        EXPECT_TRUE(Json::accept(r.out)) << r.out;
    }
    // One byte short of a block.
    write_bytes("short.bin", Bytes(127, 0));
    EXPECT_EQ(run_args({"edid", "decode", "short.bin"}).status, 2);
    EXPECT_EQ(run_args({"edid", "decode", "missing.bin"}).status, 2);
    EXPECT_EQ(on_monitor({"--sim-fault", "absent", "edid", "decode"}).status, 1);
}

// A headerless, a 2.0 and an erroneous block never reach the monitor or the model; --force
// lets the erroneous one through, never the two that are no EDID a PC reads; a wrong checksum
// alone is fixed as before.
TEST_F(EdidCommands, WriteAndImportRefuseWhatTheChecksReject) {
    // forceable tells whether --force lets the block through; it decides the expected hint, status
    // and stored bytes below.
    struct Case {
        const char* why;
        Bytes block;
        bool forceable;
    };
    const Case cases[] = {
        {"No EDID header", broken(3, 0x00), false},
        {"Version 2.0", version_2_0(), false},
        {"under 10 MHz", [&] { Bytes b = demo_; b[0x36] = 1; b[0x37] = 0; return fixed_checksum(b); }(), true},
    };
    // Taken before the loop: a refused write or import must leave the whole EEPROM and the whole
    // model file equal to these, not just their EDID.
    const Bytes eeprom = monitor_eeprom();
    const Bytes model = read_bytes("M.SFD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        write_bytes("bad.bin", c.block);
        RunResult r = on_monitor({"--trace", "bus.vcd", "edid", "write", "bad.bin"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // The hint must appear exactly when --force would help; offering it for a block that is
        // refused even then would mislead the user.
        EXPECT_EQ(r.err.find("(--force writes it)") != std::string::npos, c.forceable) << r.err;
        EXPECT_EQ(monitor_eeprom(), eeprom);
        // Nothing went on the bus: neither line ever went low.
        const std::string trace = read_text("bus.vcd");
        // Shows that a trace was really written. In an empty one the two searches below would find
        // nothing and pass for the wrong reason.
        EXPECT_NE(trace.find("$enddefinitions"), std::string::npos);
        // A VCD value change is the new value followed by the signal's identifier, here ! and \"
        // for the two lines, so a 0 at the start of a text line would be a bus line going low.
        EXPECT_EQ(trace.find("\n0!"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("\n0\""), std::string::npos) << trace;
        r = run_args({"model", "import-edid", "M.SFD", "bad.bin"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(read_bytes("M.SFD"), model);

        r = on_monitor({"edid", "write", "--force", "bad.bin"});
        EXPECT_EQ(r.status, c.forceable ? 0 : 2) << r.err;
        const Bytes after = monitor_eeprom();
        // A forced write stores the block just as given; where --force does not help, the demo
        // EDID must still be there.
        EXPECT_EQ(Bytes(after.begin() + kEdidInEeprom, after.begin() + kEdidInEeprom + 128),
                  c.forceable ? c.block : demo_);
        r = run_args({"model", "import-edid", "--force", "M.SFD", "bad.bin"});
        EXPECT_EQ(r.status, c.forceable ? 0 : 2) << r.err;
        const Bytes imported = read_bytes("M.SFD");
        EXPECT_EQ(Bytes(imported.begin() + kEdidAt, imported.begin() + kEdidAt + 128), c.forceable ? c.block : demo_);
        // Puts model and monitor back, so the next case again starts from the state the snapshots
        // hold, whatever the order of the cases.
        write_bytes("M.SFD", model);
        ASSERT_EQ(on_monitor({"edid", "write", "demo.bin"}).status, 0);
    }
}

// A block that announces an extension block: decode warns when the block is not there; write
// refuses it for this monitor, which holds the base block only, unless --force; a file with
// the extension writes and imports its base block.
TEST_F(EdidCommands, ABlockAnnouncingExtensionsIsRefusedForThisMonitor) {
    // Byte 0x7E counts the extension blocks that follow the base block.
    const Bytes flagged = broken(0x7E, 1);
    Bytes extension(128, 0);
    extension[0] = 0x02;  // CTA-861
    extension[1] = 0x03;
    extension = fixed_checksum(extension);
    // 256 bytes: the base block that announces one extension, then that extension.
    Bytes both = flagged;
    both.insert(both.end(), extension.begin(), extension.end());
    write_bytes("flagged.bin", flagged);
    write_bytes("both.bin", both);

    RunResult r = run_args({"edid", "decode", "flagged.bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("warning: The block announces 1 extension block, but none follows."), std::string::npos) << r.out;
    r = run_args({"edid", "decode", "--json", "both.bin"});
    EXPECT_EQ(r.status, 0);
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["problems"], Json::array());
    EXPECT_EQ(j["extension_blocks"], Json::parse(R"([{"block":1,"tag":2,"name":"CTA-861 Extension Block"}])"));
    EXPECT_NE(run_args({"edid", "decode", "both.bin"}).out.find("\nBlock 1, CTA-861 Extension Block: not decoded here\n"),
              std::string::npos);

    const Bytes eeprom = monitor_eeprom();
    // Having the extension in the file does not help: the refusal is about what the monitor can
    // hold, so both files get the same answer.
    for (const char* file : {"flagged.bin", "both.bin"}) {
        SCOPED_TRACE(file);
        r = on_monitor({"edid", "write", file});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("announces 1 extension block, but this monitor holds the base block only"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("(--force writes it)"), std::string::npos) << r.err;
        EXPECT_EQ(monitor_eeprom(), eeprom);
    }
    r = on_monitor({"edid", "write", "--force", "both.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("only the base block is written"), std::string::npos) << r.err;
    const Bytes after = monitor_eeprom();
    // The base block goes in unchanged, its extension count still 1, and the extension's 128 bytes
    // are left out.
    EXPECT_EQ(Bytes(after.begin() + kEdidInEeprom, after.begin() + kEdidInEeprom + 128), flagged);

    // Unlike the write, the import needs no --force: it succeeds, but warns that a later edid
    // write of this block will be refused.
    r = run_args({"model", "import-edid", "M.SFD", "both.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("only the base block is imported"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("edid write refuses it without --force"), std::string::npos) << r.err;
    const Bytes imported = read_bytes("M.SFD");
    EXPECT_EQ(Bytes(imported.begin() + kEdidAt, imported.begin() + kEdidAt + 128), flagged);
}

// The forms a block travels in: each is taken by decode, write and import alike.
TEST_F(EdidCommands, HexTextIsTakenWhereABlockIs) {
    std::string dump;  // edid-decode's hex dump, lower case, sixteen a line
    for (std::size_t i = 0; i < demo_.size(); ++i) {
        // Two hex digits, the separator and the terminating null fill the four bytes exactly.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x%c", demo_[i], i % 16 == 15 ? '\n' : ' ');
        dump += cell;
    }
    // The heading before the dump and the report after it must be skipped, so that just the 128
    // bytes between them are taken as data.
    std::ofstream("demo.txt") << "edid-decode (hex):\n\n" << dump << "\n----------------\n\nBlock 0, Base EDID:\n";
    const RunResult raw = run_args({"edid", "decode", "--json", "demo.bin"});
    RunResult r = run_args({"edid", "decode", "--json", "demo.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, raw.out);
    const std::string cmd = std::string(IICADJ_BINARY) + " edid decode --json - <demo.txt >piped.txt 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    EXPECT_EQ(read_text("piped.txt"), raw.out);

    // Byte 0x0C is the low byte of the serial number, so the changed block still passes the checks
    // and needs no --force.
    const Bytes changed = broken(0x0C, 0x42);
    std::string changed_dump;
    for (std::uint8_t b : changed) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        changed_dump += pair;
    }
    // The other form is bare digits with no spaces. The break after 60 digits falls between two
    // bytes, after the thirtieth, and must not end the block.
    std::ofstream("changed.xxd") << changed_dump.substr(0, 60) << "\n" << changed_dump.substr(60) << "\n";
    r = on_monitor({"edid", "write", "changed.xxd"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes after = monitor_eeprom();
    EXPECT_EQ(Bytes(after.begin() + kEdidInEeprom, after.begin() + kEdidInEeprom + 128), changed);
    r = run_args({"model", "import-edid", "M.SFD", "changed.xxd"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes imported = read_bytes("M.SFD");
    EXPECT_EQ(Bytes(imported.begin() + kEdidAt, imported.begin() + kEdidAt + 128), changed);

    // Each byte takes three characters in the dump, so cutting 48 drops the last line of 16 bytes
    // and leaves 112.
    std::ofstream("short.txt") << dump.substr(0, dump.size() - 48);
    r = run_args({"edid", "decode", "short.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("short.txt: wrong size (112 bytes;"), std::string::npos) << r.err;
    std::ofstream("words.txt") << "no dump here\n";
    r = on_monitor({"edid", "write", "words.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("words.txt: no hex bytes in the text"), std::string::npos) << r.err;
}

// The line's fields set in the model, read back by edid-decode; what does not fit changes
// nothing.
TEST_F(EdidCommands, SetEdidSetsTheLinesFieldsOrNothing) {
    RunResult r = run_args({"model", "set-edid", "M.SFD", "--serial", "17001234", "--serial-text", "17A-001234",
                            "--made", "2026-W19", "--name", "LINE 17", "--product", "4660"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // no problems left
    r = run_args({"model", "export-edid", "M.SFD", "set.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::system("command -v edid-decode >/dev/null 2>&1") != 0) GTEST_SKIP() << "edid-decode is not installed";
    // The time limit turns a tool that hangs into a failed assertion, as timeout then exits with a
    // status other than 0.
    ASSERT_EQ(std::system("timeout 10 edid-decode -c set.bin >report.txt 2>&1"), 0) << read_text("report.txt");
    const std::string report = read_text("report.txt");
    for (const char* want : {"Serial Number: 17001234", "Display Product Serial Number: '17A-001234'",
                             "Made in: week 19 of 2026", "Display Product Name: 'LINE 17'", "Model: 4660",
                             "EDID conformity: PASS"})
        EXPECT_NE(report.find(want), std::string::npos) << want << "\n" << report;

    // Taken after the successful change, so each refusal below is measured against a model that
    // already carries the new fields.
    const Bytes before = read_bytes("M.SFD");
    // Several values lie just past a limit: FOURTEEN CHARS is one character over the 13 allowed,
    // 4294967296 is 2^32 for a 32-bit serial, and 65536 is 2^16 for a 16-bit product code. The
    // Cyrillic name is seven letters in 14 bytes, so a check of the length first would give the
    // wrong reason.
    const std::vector<std::vector<std::string>> refused = {
        {"--name", "FOURTEEN CHARS"},
        {"--name", "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB8\xD1\x82\xD0\xBE\xD1\x80"},  // Cyrillic: non-ASCII, not 14 characters
        {"--serial-text", "SN\xC2\xB0" "42"},
        {"--made", "1989-W10"},
        {"--made", "2026-W55"},
        {"--made", "2026"},
        {"--made", "2026-19"},  // could be May
        {"--model-year", "2010"},  // a 1.3 block has no model year
        {"--made", "2026-W01", "--model-year", "2026"},
        {"--serial", "4294967296"},
        {"--product", "65536"},
        {"--serial", "12", "--name", "FOURTEEN CHARS"},  // all or nothing
        {},
    };
    for (const auto& options : refused) {
        std::vector<std::string> args{"model", "set-edid", "M.SFD"};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(options.empty() ? "no field" : options[0] + " " + options[1]);
        r = run_args(args);
        EXPECT_EQ(r.status, 2);
        // One line feed means one message: a refusal names a single reason and prints no usage
        // text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Looking at the first option's value is enough, as both non-ASCII entries carry theirs
        // there.
        const bool non_ascii = !options.empty() && std::any_of(options[1].begin(), options[1].end(),
                                                               [](char c) { return (c & 0x80) != 0; });
        if (non_ascii) {
            EXPECT_NE(r.err.find("holds non-ASCII text"), std::string::npos) << r.err;
        }
        // The whole file is compared, so in the case of a good serial with a bad name the serial
        // must not have been stored either.
        EXPECT_EQ(read_bytes("M.SFD"), before);
    }
}

// model show: the decoded block and its problems after the record.
TEST_F(EdidCommands, ModelShowDecodesTheEdid) {
    const RunResult r = run_args({"model", "show", "M.SFD"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nEDID:\nBlock 0, Base EDID:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Display Product Name: 'IICADJ 17A'"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nNo problems.\n")) << r.out;
    const Json j = Json::parse(run_args({"model", "show", "--json", "M.SFD"}).out);
    // demo.bin was cut from this same model, so both commands must decode to the same object.
    EXPECT_EQ(j["edid"]["decoded"], Json::parse(run_args({"edid", "decode", "--json", "demo.bin"}).out));
}

}  // namespace
