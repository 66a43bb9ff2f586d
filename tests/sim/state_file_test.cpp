// The simulated monitor's state file: what may serve as one (checked before the screen, with
// status 2 and the reason), the bounded read, and saves that go through a fresh temporary
// file and never through a planted name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/monitor.h"
#include "sim/monitor_state.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

// The program with its stderr; no terminal, so a start that gets past the state file ends
// at the terminal check with status 1.
Outcome run_program(const std::string& prefix, const std::string& args) {
    const std::string cmd = prefix + std::string(IICADJ_BINARY) + " " + args + " 2>&1 1>/dev/null </dev/null";
    Outcome o;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) o.err.append(buf, n);
    const int raw = ::pclose(p);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "iicadj-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ::chmod(dir_.c_str(), 0755);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir_;
};

TEST_F(StateFileTest, WhatCannotKeepTheStateEndsTheStartWithStatus2AndTheReason) {
    fs::create_directory(at("adir"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", at("zero"));
    fs::create_symlink(at("missing/x"), at("dangling"));
    write(at("ro.state"), "# read-only\n");
    ::chmod(at("ro.state").c_str(), 0444);
    write(at("huge.state"), std::string(kMaxMonitorStateBytes + 1, '#'));
    write(at("bad.state"), "vcp 10 0020\nhello\n");
    fs::create_directory(at("locked"));
    ::chmod(at("locked").c_str(), 0555);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {at("adir"), "is a directory"},
        {at("fifo"), "is not a regular file"},
        {at("zero"), "is not a regular file"},
        {at("dangling"), "does not exist"},
        {at("ro.state"), "read-only"},
        {at("huge.state"), "larger than"},
        {at("bad.state"), "bad.state:2: not a monitor state line"},
        {at("nodir/new.state"), "cannot be saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome o = run_program("timeout 10 ", "--simulate --monitor-state " + c.path);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\033'), std::string::npos) << "the screen was touched";
    }
    // Past the file-size limit the first save cannot be made: said so, and no temporary file
    // of it is left behind.
    {
        const Outcome big = run_program("ulimit -f 1; timeout 10 ", "--simulate --monitor-state " + at("limit.state"));
        EXPECT_EQ(big.status, 2);
        EXPECT_NE(big.err.find("cannot save monitor state " + at("limit.state") + ": File too large"),
                  std::string::npos)
            << big.err;
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find("limit.state"), std::string::npos) << e.path();
    }
    // A directory the technician may not write: the temporary file of a save cannot be made.
    const std::string drop = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const Outcome o = run_program("timeout 10 " + drop, "--simulate --monitor-state " + at("locked/new.state"));
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cannot be saved"), std::string::npos) << o.err;
    EXPECT_EQ(fs::directory_iterator(dir_) == fs::directory_iterator(), false);
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".iicadj-state-check"), std::string::npos) << "probe left behind";
}

TEST_F(StateFileTest, UsableFilesPassTheCheck) {
    write(at("old.state"), "vcp 10 0020\n");
    fs::create_symlink("old.state", at("link.state"));
    std::string error;
    EXPECT_EQ(prepare_monitor_state(at("new.state"), error), at("new.state")) << error;
    EXPECT_EQ(prepare_monitor_state(at("old.state"), error), at("old.state")) << error;
    // Through a link the saves go to the file it leads to, and the link stays.
    EXPECT_EQ(prepare_monitor_state(at("link.state"), error), fs::canonical(at("old.state")).string()) << error;
    EXPECT_FALSE(fs::exists(at("new.state")));
    const Outcome o = run_program("", "--simulate --monitor-state " + at("old.state"));
    EXPECT_EQ(o.status, 1) << o.err;  // on to the terminal check, which refuses a pipe
}

// A planted FILE.tmp link is never followed, and a save leaves no temporary file behind.
TEST_F(StateFileTest, SaveGoesThroughAFreshTemporaryFileOnly) {
    write(at("victim"), "keep me\n");
    fs::create_symlink(at("victim"), at("m.state.tmp"));
    SimMonitor monitor;
    monitor.vcp_values()[0x10] = 0x20;
    std::string error;
    ASSERT_TRUE(save_monitor_state(at("m.state"), monitor, &error)) << error;
    EXPECT_EQ(read(at("victim")), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(at("m.state.tmp")));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 3);
    SimMonitor back;
    ASSERT_TRUE(load_monitor_state(at("m.state"), back, error)) << error;
    EXPECT_EQ(back.vcp(0x10), 0x20);
    EXPECT_EQ(back.eeprom(), monitor.eeprom());
}

// The state file keeps its mode, and its owner when root saves it.
TEST_F(StateFileTest, SaveKeepsModeAndOwner) {
    write(at("m.state"), "# old\n");
    ::chmod(at("m.state").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(at("m.state").c_str(), 65534, 65534), 0);
    }
    SimMonitor monitor;
    std::string error;
    ASSERT_TRUE(save_monitor_state(at("m.state"), monitor, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(at("m.state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

// Two programs on one state file see one monitor: a restore of block A8, an EDID write into
// block AE and a run of VCP settings at once each verify, and the file keeps all of them.
TEST_F(StateFileTest, ProcessesSharingTheFileLoseNothing) {
    const std::string state = at("shared.state");
    const std::string bin(IICADJ_BINARY);
    const std::string sim = bin + " --simulate --monitor-state " + state;
    Eeprom eeprom = SimMonitor::factory_eeprom();
    constexpr std::size_t kEdidAt = 3 * sim::kBlockSize + 0x80;
    std::string edid(eeprom.begin() + kEdidAt, eeprom.begin() + kEdidAt + 128);
    edid[0x0C] = static_cast<char>(edid[0x0C] + 1);  // another serial number, still a valid block
    edid[127] = static_cast<char>(edid[127] - 1);  // the sum stays 0
    write(at("edid.bin"), edid);
    write(at("a8.bin"), std::string(sim::kBlockSize, '\x5A'));
    const std::string script = "cd " + dir_.string() + "; (" + sim + " eeprom restore a8.bin --block A8 >ra.out 2>&1; echo $? >ra.rc) & (" +
                               sim + " edid write edid.bin >ed.out 2>&1; echo $? >ed.rc) & (rc=0; for v in 1 2 3 4 5 6 7 8; do " +
                               sim + " vcp set 0x10 $v >/dev/null 2>&1 || rc=1; done; echo $rc >vcp.rc) & wait";
    ASSERT_EQ(std::system(("timeout 60 sh -c '" + script + "'").c_str()), 0);
    EXPECT_EQ(read(at("ra.rc")), "0\n") << read(at("ra.out"));
    EXPECT_EQ(read(at("ed.rc")), "0\n") << read(at("ed.out"));
    EXPECT_EQ(read(at("vcp.rc")), "0\n");
    SimMonitor back;
    std::string error;
    ASSERT_TRUE(load_monitor_state(state, back, error)) << error;
    for (int i = 0; i < sim::kBlockSize; ++i) ASSERT_EQ(back.eeprom()[static_cast<std::size_t>(i)], 0x5A) << i;
    EXPECT_EQ(std::string(back.eeprom().begin() + kEdidAt, back.eeprom().begin() + kEdidAt + 128), edid);
    EXPECT_EQ(back.vcp(0x10), 8);
    for (std::size_t i = sim::kBlockSize; i < kEdidAt; ++i) ASSERT_EQ(back.eeprom()[i], eeprom[i]) << i;
}

}  // namespace
