// build/iicadj --trace in tmux: the trace grows while the program runs, a killed run leaves
// a decodable trace (and a crashed one its closing instant too), two runs with the same keys give the same trace, and a trace that
// cannot be written is reported with status 2.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/sim_bus.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

// The part of a trace after its header: the header carries the date of the run.
std::string body(const std::string& vcd) {
    const auto at = vcd.find("$enddefinitions");
    return at == std::string::npos ? std::string() : vcd.substr(at);
}

class TraceE2E : public ::testing::Test {
protected:
    // A run in a directory of its own with the demo models in it, made before the start.
    std::unique_ptr<TmuxSession> start(const std::string& before_exec, const std::string& args) {
        dirs_.push_back(std::make_unique<ScratchDir>("iicadj-trace-e2e", ScratchDir::Enter::No));
        const ScratchDir& dir = *dirs_.back();
        copy_demo_models(dir.path());
        const std::string cmd = "sh -c '" + before_exec + " echo $$ > iicadj.pid; exec " + std::string(IICADJ_BINARY) +
                                " --simulate " + args + " 2> stderr.txt'";
        auto s = std::make_unique<TmuxSession>(cmd, 80, 25, "tmux-256color", dir.str());
        EXPECT_TRUE(s->started());
        return s;
    }
    std::vector<std::unique_ptr<ScratchDir>> dirs_;

    // COMMAND, DEGAUSS, 'Y': one presence check and one Set-VCP frame, then the result line.
    static void degauss(TmuxSession& s) {
        ASSERT_TRUE(s.wait_for("MENU Move"));
        s.keys({"e"});
        ASSERT_TRUE(s.wait_for("DEGAUSS"));
        s.keys({"u"});
        ASSERT_TRUE(s.wait_for("Do you want to DEGAUSS"));
        s.keys({"y"});
        ASSERT_TRUE(s.wait_for("degaussed"));
        s.settle();
    }

    static void quit(TmuxSession& s) {
        s.keys({"Escape", "Escape", "Left", "Enter", "Enter"});
        ASSERT_TRUE(s.wait_for("EXIT ADJUSTMENT"));
        s.keys({"y"});
    }

    static int pid_of(TmuxSession& s) {
        int pid = 0;
        std::ifstream(fs::path(s.workdir()) / "iicadj.pid") >> pid;
        return pid;
    }
};

TEST_F(TraceE2E, TraceIsReadableWhileRunningAndAfterAKillAndTheSameForTheSameKeys) {
    if (!sigrok_available()) GTEST_SKIP() << "sigrok-cli is not installed";
    auto killed = start("", "--trace t.vcd");
    degauss(*killed);
    const fs::path path = fs::path(killed->workdir()) / "t.vcd";
    // Still running: the frames are already in the file.
    DecodedBus live = decode_i2c_trace(path.string());
    ASSERT_TRUE(live.ok) << live.error;
    ASSERT_EQ(live.transfers.size(), 2u);
    EXPECT_EQ(live.transfers[1].bytes, (Bytes{0x50, 0x84, 0x03, 0x00, 0x00, 0x00, 0xB9}));
    const int pid = pid_of(*killed);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(killed->wait_exit(), 128 + SIGKILL);
    const DecodedBus after = decode_i2c_trace(path.string());
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.transfers.size(), 2u);
    const std::string killed_trace = text_of_file(path);
    EXPECT_NE(killed_trace.find("$date "), std::string::npos);
    EXPECT_NE(killed_trace.find("$version iicadj "), std::string::npos);

    auto again = start("", "--trace t.vcd");
    degauss(*again);
    quit(*again);
    EXPECT_EQ(again->wait_exit(), 1);
    std::string full = body(text_of_file(fs::path(again->workdir()) / "t.vcd"));
    // The closing instant is what the killed run could not write.
    ASSERT_TRUE(full.ends_with("\n"));
    const std::string without_end = full.substr(0, full.rfind('#'));
    EXPECT_EQ(body(killed_trace), without_end);

    // A crash signal's handler writes the closing instant from bytes prepared at the last
    // flush: the trace is the one a run that ended in order leaves.
    auto crashed = start("", "--trace t.vcd");
    degauss(*crashed);
    const int crashed_pid = pid_of(*crashed);
    ASSERT_GT(crashed_pid, 0);
    ASSERT_EQ(kill(crashed_pid, SIGSEGV), 0);
    EXPECT_EQ(crashed->wait_exit(), 128 + SIGSEGV);
    EXPECT_EQ(body(text_of_file(fs::path(crashed->workdir()) / "t.vcd")), full);

    // Between edges only Delay counts and the program's millisecond waits: a bit's phases
    // are a few units apart; the presence check's settling wait is 5 ms plus a few units.
    std::istringstream lines(without_end);
    long long last = -1;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("#")) continue;
        const long long t = std::stoll(line.substr(1));
        if (last > 0) {
            const long long gap = t - last;
            EXPECT_TRUE(gap <= 20 || gap % 1000 <= 20) << "interval " << gap << " at " << t;
        }
        last = t;
    }
}

TEST_F(TraceE2E, TraceOnAFullDiskIsRefusedBeforeTheScreen) {
    auto s = start("", "--trace /dev/full");
    EXPECT_EQ(s->wait_exit(), 2);
    EXPECT_EQ(text_of_file(fs::path(s->workdir()) / "stderr.txt"),
              "iicadj: cannot write trace /dev/full: No space left on device\n");
}

TEST_F(TraceE2E, TraceThatCanNoLongerBeWrittenIsReportedAtExitAndTheRunGoesOn) {
    // A file-size limit of 4 KiB: writes past it fail with EFBIG, as they would on a full
    // disk, once the run has started; the kernel's SIGXFSZ for them, ignored or not, must
    // not end the run. A pipe whose reader has gone: EPIPE, and the kernel's SIGPIPE.
    const struct {
        const char* before_exec;
        const char* trace;
        const char* error;
    } cases[] = {
        {"trap \"\" XFSZ; ulimit -f 4;", "t.vcd", "iicadj: cannot write trace t.vcd: File too large"},
        {"ulimit -f 4;", "t.vcd", "iicadj: cannot write trace t.vcd: File too large"},
        {"mkfifo t.pipe; head -c 100 t.pipe >/dev/null & ", "t.pipe",
         "iicadj: cannot write trace t.pipe: Broken pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before_exec);
        auto s = start(c.before_exec, std::string("--trace ") + c.trace);
        degauss(*s);
        // Once more: the result line goes by itself and leaves the COMMAND pull-down open,
        // where U is DEGAUSS.
        ASSERT_TRUE(s->wait_gone("DEGAUSSING SERVICE"));
        s->keys({"u"});
        ASSERT_TRUE(s->wait_for("Do you want to DEGAUSS"));
        s->keys({"y"});
        ASSERT_TRUE(s->wait_for("degaussed"));
        s->settle();
        quit(*s);
        EXPECT_EQ(s->wait_exit(), 2);
        const std::string err = text_of_file(fs::path(s->workdir()) / "stderr.txt");
        EXPECT_NE(err.find(std::string(c.error) + "; the trace is incomplete"), std::string::npos) << err;
    }
}

}  // namespace
