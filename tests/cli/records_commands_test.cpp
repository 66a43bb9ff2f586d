// What the commands leave in the records: each action with its fields, the listings, the
// targets refused before anything runs, and a server that is away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/sha256.h"
#include "app_fixture.h"
#include "model/sfd.h"
#include "records/store.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"

namespace {

constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

namespace fs = std::filesystem;

constexpr std::size_t kImageSize = 1024;
constexpr const char* kRecords = "rec.db";

class RecordedCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SimMonitor m;
        for (std::size_t i = 0; i < kImageSize; ++i) m.eeprom()[i] = static_cast<std::uint8_t>(i * 7 + 3);
        ASSERT_TRUE(save_monitor_state(kState, m));
    }

    // A command on the simulated monitor, recorded for unit U-7 by ann at bench-2.
    RunResult recorded(std::vector<std::string> args, std::vector<std::string> faults = {}) {
        std::vector<std::string> all{"--monitor-state", kState, "--records", kRecords, "--unit", "U-7",
                                     "--station",       "bench-2", "--operator", "ann"};
        for (const std::string& f : faults) {
            all.push_back("--sim-fault");
            all.push_back(f);
        }
        all.insert(all.end(), args.begin(), args.end());
        return run_sim(all);
    }

    std::vector<records::EventRow> events(const records::Filter& filter = {}) {
        records::StoreOpened opened = records::Store::open(kRecords);
        EXPECT_TRUE(opened.store) << opened.error;
        if (!opened.store) return {};
        records::Read<std::vector<records::EventRow>> found = opened.store->list(filter);
        EXPECT_TRUE(found.value) << found.error;
        return found.value.value_or(std::vector<records::EventRow>{});
    }

    // The one event of the run, with the fields every event of these runs has.
    records::EventRow only_event(const char* action) {
        const std::vector<records::EventRow> all = events();
        EXPECT_EQ(all.size(), 1u);
        if (all.empty()) return {};
        const records::EventRow& e = all.front();
        EXPECT_EQ(e.action, action);
        EXPECT_EQ(e.unit, "U-7");
        EXPECT_EQ(e.station, "bench-2");
        EXPECT_EQ(e.operator_name, "ann");
        EXPECT_EQ(e.seq, 1);
        return e;
    }

    static constexpr const char* kState = "monitor.state";
};

TEST_F(RecordedCommands, VcpSetAcknowledgedAndRefused) {
    ASSERT_EQ(recorded({"vcp", "set", "10", "50"}).status, 0);
    records::EventRow e = only_event(records::kActionVcpSet);
    EXPECT_EQ(e.result, records::Result::Ok);
    EXPECT_EQ(e.details, (nlohmann::json{{"code", "0x10"}, {"value", 50}}));

    fs::remove(kRecords);
    ASSERT_EQ(recorded({"vcp", "set", "12", "3"}, {"nack=1:3"}).status, 1);
    e = only_event(records::kActionVcpSet);
    EXPECT_EQ(e.result, records::Result::Refused);
}

// The blocks written here are counting bytes behind an EDID's header and version: --force
// writes them as they are.
TEST_F(RecordedCommands, EdidWriteRecordsTheBytesAndTheMismatches) {
    Bytes edid(128);
    for (std::size_t i = 0; i < edid.size(); ++i) edid[i] = static_cast<std::uint8_t>(i);
    std::copy(kHeader.begin(), kHeader.end(), edid.begin());
    edid[0x12] = 1;
    edid[0x13] = 3;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < edid.size(); ++i) sum = static_cast<std::uint8_t>(sum + edid[i]);
    edid[127] = static_cast<std::uint8_t>(0x100 - sum);
    write_bytes("e.bin", edid);
    ASSERT_EQ(recorded({"edid", "write", "--force", "e.bin"}).status, 0);
    records::EventRow e = only_event(records::kActionEdidWrite);
    EXPECT_EQ(e.result, records::Result::Ok);
    ASSERT_TRUE(e.finished);
    EXPECT_EQ(e.details["source"], "e.bin");
    EXPECT_EQ(e.details["edid"].get<std::string>().substr(0, 24), "00FFFFFFFFFFFF0008090A0B");
    EXPECT_EQ(e.details["edid"].get<std::string>().size(), 256u);
    EXPECT_EQ(e.details["bytes_differing"], 0);

    fs::remove(kRecords);
    edid[0x20] ^= 0xFF;
    edid[127] = static_cast<std::uint8_t>(edid[127] + (edid[0x20] ^ 0xFF) - edid[0x20]);
    write_bytes("e.bin", edid);
    ASSERT_EQ(recorded({"edid", "write", "--force", "e.bin"}, {"eeprom-ro"}).status, 1);
    e = only_event(records::kActionEdidWrite);
    EXPECT_EQ(e.result, records::Result::Failed);
    EXPECT_EQ(e.details["bytes_differing"], 2);
}

TEST_F(RecordedCommands, BackupAndRestoreRecordTheImagesHash) {
    ASSERT_EQ(recorded({"eeprom", "backup", "image.bin"}).status, 0);
    const Bytes image = read_bytes("image.bin");
    records::EventRow e = only_event(records::kActionEepromBackup);
    EXPECT_EQ(e.result, records::Result::Ok);
    EXPECT_EQ(e.details["image_sha256"], sha256_hex(image));
    EXPECT_EQ(e.details["file"], "image.bin");

    Bytes changed = image;
    changed[0x10] ^= 0xFF;
    changed[0x210] ^= 0xFF;
    write_bytes("changed.bin", changed);
    fs::remove(kRecords);
    ASSERT_EQ(recorded({"eeprom", "restore", "changed.bin"}, {"eeprom-ro"}).status, 1);
    e = only_event(records::kActionEepromRestore);
    EXPECT_EQ(e.result, records::Result::Failed);
    EXPECT_EQ(e.details["image_sha256"], sha256_hex(changed));
    EXPECT_EQ(e.details["bytes_differing"], 2);
    EXPECT_EQ(e.details["blocks"], (nlohmann::json{"A8", "AA", "AC", "AE"}));
}

TEST_F(RecordedCommands, ModelSaveNamesTheFieldsItChanged) {
    // The model's EDID: a header, version 1.3 and an input byte that make the checksum 00.
    Bytes model(kSfdSize, 0);
    Bytes edid(128, 0);
    std::copy(kHeader.begin(), kHeader.end(), edid.begin());
    edid[0x12] = 1;
    edid[0x13] = 3;
    edid[0x14] = 2;
    std::copy(edid.begin(), edid.end(), model.begin() + static_cast<std::ptrdiff_t>(kModelEdidOffset));
    write_bytes("M1.SFD", model);
    edid[0x08] = 0x10;
    edid[127] = 0xF0;
    write_bytes("e.bin", edid);
    ASSERT_EQ(recorded({"model", "import-edid", "--force", "M1.SFD", "e.bin"}).status, 0);
    const records::EventRow e = only_event(records::kActionModelSave);
    EXPECT_EQ(e.model, "M1.SFD");
    EXPECT_EQ(e.result, records::Result::Ok);
    const nlohmann::json& changed = e.details["changed"];
    ASSERT_EQ(changed.size(), 2u) << changed.dump();
    for (const nlohmann::json& f : changed) {
        EXPECT_EQ(f["old"], "0x00");
        EXPECT_NE(f["new"], "0x00");
        EXPECT_NE(f["field"].get<std::string>().find("DDC_Data"), std::string::npos);
    }
}

TEST_F(RecordedCommands, ListShowAndTheFiltersReadWhatWasRecorded) {
    ASSERT_EQ(recorded({"vcp", "set", "10", "1"}).status, 0);
    ASSERT_EQ(run_sim({"--records", kRecords, "--unit", "it's; \"x\"", "vcp", "set", "10", "2"}).status, 0);

    const RunResult json = run_args({"--records", kRecords, "records", "list", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    while (start < json.out.size()) {
        const std::size_t nl = json.out.find('\n', start);
        lines.push_back(nlohmann::json::parse(json.out.substr(start, nl - start)));
        start = nl + 1;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["unit"], "U-7");
    EXPECT_EQ(lines[1]["unit"], "it's; \"x\"");
    EXPECT_EQ(lines[1]["details"]["value"], 2);

    const RunResult one = run_args({"--records", kRecords, "records", "list", "--csv", "--unit", "it's; \"x\""});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("\"it's; \"\"x\"\"\""), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("U-7"), std::string::npos);
    const RunResult by_station = run_args({"--records", kRecords, "records", "list", "--station", "bench-2"});
    EXPECT_NE(by_station.out.find("U-7"), std::string::npos);
    EXPECT_EQ(by_station.out.find("it's"), std::string::npos);

    const std::string id = lines[0]["id"];
    const RunResult shown = run_args({"--records", kRecords, "records", "show", id});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("vcp-set"), std::string::npos);
    const RunResult session = run_args({"--records", kRecords, "records", "show", lines[0]["session"]});
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_NE(session.out.find(id), std::string::npos);

    // The records' own stamps, and the form psql prints, as bounds.
    const std::string at = lines[1]["time"];
    const RunResult since = run_args({"--records", kRecords, "records", "list", "--json", "--since", at});
    EXPECT_EQ(std::count(since.out.begin(), since.out.end(), '\n'), 1) << since.out << since.err;
    const std::string spaced = at.substr(0, 10) + " " + at.substr(11, 12) + "+00";
    const RunResult until = run_args({"--records", kRecords, "records", "list", "--json", "--until", spaced});
    EXPECT_EQ(std::count(until.out.begin(), until.out.end(), '\n'), 2) << until.out << until.err;

    EXPECT_EQ(run_args({"--records", kRecords, "records", "list", "--since", "yesterday"}).status, 2);
    EXPECT_EQ(run_args({"--records", kRecords, "records", "show", "nothing"}).status, 2);
    EXPECT_EQ(run_args({"records", "list"}).status, 2);
    // A command that does nothing to a monitor leaves no session behind.
    ASSERT_EQ(run_args({"--records", kRecords, "records", "list"}).status, 0);
    EXPECT_EQ(events().size(), 2u);
}

struct BadTarget {
    const char* name;
    void (*make)();
    const char* target;
    const char* said;
};

void PrintTo(const BadTarget& t, std::ostream* os) { *os << t.name; }

const BadTarget kBadTargets[] = {
    {"Directory", [] { fs::create_directory("d"); }, "d", "d"},
    {"NotSqlite", [] { write_bytes("junk.db", Bytes(4096, 'x')); }, "junk.db", "junk.db"},
    {"NoDirectory", [] {}, "no/such/dir/rec.db", "no/such/dir/rec.db"},
    {"OtherScheme", [] {}, "mysql://host/db", "mysql://host/db"},
};

class BadTargets : public RecordedCommands, public ::testing::WithParamInterface<BadTarget> {};

TEST_P(BadTargets, AreRefusedWithStatus2BeforeTheCommandRuns) {
    GetParam().make();
    const RunResult r = run_sim({"--monitor-state", kState, "--records", GetParam().target, "vcp", "set", "10", "9"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("iicadj: records: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
    SimMonitor m;
    std::string error;
    ASSERT_TRUE(load_monitor_state(kState, m, error)) << error;
    EXPECT_EQ(m.vcp(0x10), sim::kVcpUnset) << "the command ran";

    // The screens are refused the same way, before the terminal is looked at.
    const RunResult screens = run_binary(std::string("--simulate --records ") + GetParam().target);
    EXPECT_EQ(screens.status, 2);
    EXPECT_EQ(screens.err.rfind("iicadj: records: ", 0), 0u) << screens.err;
    EXPECT_EQ(screens.err.find("80 column"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Records, BadTargets, ::testing::ValuesIn(kBadTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Names are free text: a station or operator that a spreadsheet would run is only text in the CSV.
TEST_F(RecordedCommands, TheCsvListingKeepsFormulasAndControlCharactersAsText) {
    ASSERT_EQ(run_sim({"--records", kRecords, "--station", "=HYPERLINK(\"http://evil\",\"x\")", "--operator",
                       "@SUM(1)", "--unit", "-2+3\x1b[2J", "vcp", "set", "10", "1"})
                  .status,
              0);
    const RunResult csv = run_args({"--records", kRecords, "records", "list", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find(",\"'=HYPERLINK(\"\"http://evil\"\",\"\"x\"\")\",'@SUM(1),'-2+3\\x1b[2J,"),
              std::string::npos)
        << csv.out;
    EXPECT_EQ(csv.out.find('\x1b'), std::string::npos);
}

TEST_F(RecordedCommands, AServerAwaySpoolsTheEventAndSaysSoWithoutThePassword) {
    const std::string target = "postgresql://ann:s3cret@localhost/rec?host=" + (dir_ / "nosocket").string();
    const RunResult r = run_sim({"--records", target, "--records-spool", "spool.db", "vcp", "set", "10", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("records offline"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 waiting"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists("spool.db"));

    const RunResult sync = run_args({"--records", target, "--records-spool", "spool.db", "records", "sync"});
    EXPECT_EQ(sync.status, 1);
    EXPECT_EQ(sync.err.find("s3cret"), std::string::npos) << sync.err;
    EXPECT_NE(sync.err.find("1 waiting"), std::string::npos) << sync.err;
}

// A write cut off by SIGKILL leaves its intent, read back as incomplete.
TEST_F(RecordedCommands, SigkillDuringAnEdidWriteLeavesTheIntentIncomplete) {
    Bytes edid(128, 0);
    std::copy(kHeader.begin(), kHeader.end(), edid.begin());
    edid[0x12] = 1;
    edid[0x13] = 3;
    edid[0x14] = 2;  // the checksum 00
    write_bytes("e.bin", edid);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The slowest clock, so the write takes seconds of bus time.
        ::execl(IICADJ_BINARY, "iicadj", "--simulate", "--port-khz", "1", "--records", kRecords, "edid", "write",
                "--force", "e.bin", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(kRecords)) {
            records::StoreOpened opened = records::Store::open(kRecords);
            if (opened.store) {
                const auto found = opened.store->list({});
                seen = found.value && !found.value->empty();
            }
        }
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(seen) << "no intent was written";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the kill";
    const std::vector<records::EventRow> all = events();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].action, records::kActionEdidWrite);
    EXPECT_EQ(all[0].result, records::Result::Incomplete);
    EXPECT_FALSE(all[0].finished);
    EXPECT_EQ(all[0].details["edid"].get<std::string>(), "00FFFFFFFFFFFF00" + std::string(20, '0') + "010302" + std::string(214, '0'));
}

}  // namespace
