// build/iicadj in an 80x25 tmux session, ended or stopped by signals: every signal whose
// default ends a process leaves the terminal as it was (modes, main screen, cursor) and the
// monitor state saved with no temporary file, and ends with the signal's own status; SIGTSTP
// suspends with the terminal restored and SIGCONT draws the screen again.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The process state letter from /proc: 'T' once it is stopped.
char process_state(int pid) {
    const std::string stat = text_of_file("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

class SignalE2E : public ::testing::Test {
protected:
    // iicadj between two snapshots of the tty modes; its pid in iicadj.pid. With job control
    // it runs as a technician's shell runs it, in a process group of its own, so SIGTSTP can
    // stop it (the kernel drops a stop signal to an orphaned group); after it stopped, the
    // shell brings it back to the foreground when the file "resume" appears.
    void start(bool job_control = false, const std::string& state = "monitor.state") {
        const std::string run = "mkdir -p keep; sh -c 'echo $$ > iicadj.pid; exec " + std::string(IICADJ_BINARY) +
                                " --simulate --monitor-state " + state + "'";
        // A stop ends the shell loop it happens in (bash breaks a loop whose job stops), so
        // each round of suspension has a loop of its own.
        std::string resume_rounds;
        for (int round = 0; round < 3; ++round)
            resume_rounds += "while [ $s -eq 148 ]; do until [ -e resume ]; do sleep 0.05; done; rm -f resume; "
                             "fg > /dev/null; s=$?; done\n";
        const std::string cmd =
            job_control ? "bash -c " + shell_quote("set -m\nstty -g > stty.before\n" + run + "\ns=$?\n" +
                                                   resume_rounds + "stty -g > stty.after\nexit $s\n")
                        : "stty -g > stty.before; " + run + "; s=$?; stty -g > stty.after; (exit $s)";
        // The demo models, when the build made them, are in place before the program looks
        // for them; without them it starts with a message that Enter passes.
        const bool models = demo_models_built();
        copy_demo_models(scratch_.path());
        s_ = std::make_unique<TmuxSession>(cmd, 80, 25, "tmux-256color", scratch_.str());
        ASSERT_TRUE(s_->started());
        for (int tries = 0; !models && tries < 3; ++tries) {
            if (s_->wait_for("MENU Move", 1500)) break;
            s_->keys({"Enter"});
        }
        ASSERT_TRUE(s_->wait_for("MENU Move")) << dump();
        s_->settle();
        std::ifstream(dir() / "iicadj.pid") >> pid_;
        ASSERT_GT(pid_, 0);
    }
    fs::path dir() const { return s_->workdir(); }
    std::string dump() {
        std::string out = "screen:\n";
        for (const std::string& r : s_->screen()) out += r + "\n";
        return out;
    }
    // Temporary files of the program's saves left in its directory.
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".monitor.state.") || name.starts_with(".iicadj-") || name.starts_with(".MNT.WRK."))
                out.push_back(name);
        }
        return out;
    }
    // tmux reads the program's last output in its own time, maybe after the program ended.
    void wait_main_screen() {
        s_->wait_until([&] { return s_->pane_value("alternate_on") == "0" && s_->pane_value("cursor_flag") == "1"; });
    }
    void expect_terminal_restored() {
        wait_main_screen();
        EXPECT_EQ(text_of_file(dir() / "stty.before"), text_of_file(dir() / "stty.after"));
        EXPECT_EQ(s_->pane_value("alternate_on"), "0");
        EXPECT_EQ(s_->pane_value("cursor_flag"), "1");
    }
    ScratchDir scratch_{"iicadj-signal-e2e", ScratchDir::Enter::No};
    std::unique_ptr<TmuxSession> s_;  // ends before its directory goes
    int pid_ = 0;
};

class EndingSignal : public SignalE2E, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, RestoresTheTerminalSavesTheStateAndEndsWithTheSignalsStatus) {
    start();
    ASSERT_EQ(kill(pid_, GetParam()), 0);
    EXPECT_EQ(s_->wait_exit(), 128 + GetParam());
    expect_terminal_restored();
    EXPECT_NE(text_of_file(dir() / "monitor.state").find("eeprom AE 80"), std::string::npos) << "the state was not saved";
    EXPECT_TRUE(hidden_files().empty()) << hidden_files().front();
}

// The ones a process ends on by default, those sent from outside and those of a fault alike.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGSEGV, SIGBUS,
                                           SIGABRT, SIGIO, SIGPWR),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(SignalE2E, SuspendRestoresTheTerminalAndContinueDrawsTheScreenAgain) {
    start(true);
    const std::string tty = s_->pane_value("pane_tty");
    const std::string outside = text_of_file(dir() / "stty.before");
    const std::string inside = run("stty -g -F " + tty);
    ASSERT_NE(inside, outside) << "the program's own modes look like the shell's";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(kill(pid_, SIGTSTP), 0);
        s_->wait_until([&] { return process_state(pid_) == 'T'; });
        ASSERT_EQ(process_state(pid_), 'T');
        wait_main_screen();
        EXPECT_EQ(s_->pane_value("alternate_on"), "0");
        EXPECT_EQ(s_->pane_value("cursor_flag"), "1");
        EXPECT_EQ(run("stty -g -F " + tty), outside);

        s_->text("x");  // typed while stopped: read once the program runs again, and ignored
        std::ofstream(dir() / "resume") << "";  // the shell's fg: the terminal back, then SIGCONT
        s_->wait_until([&] { return process_state(pid_) != 'T'; });
        ASSERT_TRUE(s_->wait_for("MENU Move")) << dump();
        s_->settle();
        EXPECT_EQ(s_->pane_value("alternate_on"), "1");
        EXPECT_EQ(s_->pane_value("cursor_flag"), "0");
        EXPECT_EQ(run("stty -g -F " + tty), inside);
        EXPECT_TRUE(s_->wait_for("IIC ADJUSTMENT")) << dump();
    }
    s_->keys({"e"});  // the keyboard works as before
    EXPECT_TRUE(s_->wait_for("PRESET START")) << dump();
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(s_->wait_exit(), 128 + SIGTERM);
    expect_terminal_restored();
}

// The state is on disk after each change, so even SIGKILL, which nothing can catch, keeps it.
TEST_F(SignalE2E, KilledRunKeepsTheStateOfItsLastChange) {
    start();
    s_->keys({"e", "u"});
    ASSERT_TRUE(s_->wait_for("DEGAUSSING SERVICE")) << dump();
    s_->keys({"y"});
    ASSERT_TRUE(s_->wait_for("Your Monitor was degaussed")) << dump();
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    EXPECT_EQ(s_->wait_exit(), 128 + SIGKILL);
    EXPECT_NE(text_of_file(dir() / "monitor.state").find("vcp 00 0000"), std::string::npos) << text_of_file(dir() / "monitor.state");
    EXPECT_TRUE(hidden_files().empty());
}

// A state file that can no longer be saved (its directory went away during the run) is
// reported once the terminal is back, and the exit status says so.
TEST_F(SignalE2E, StateThatCouldNotBeSavedIsReportedAtTheExitWithStatus2) {
    start(false, "keep/monitor.state");
    ASSERT_TRUE(fs::exists(dir() / "keep" / "monitor.state"));
    fs::remove_all(dir() / "keep");
    s_->keys({"e", "u"});
    ASSERT_TRUE(s_->wait_for("DEGAUSSING SERVICE")) << dump();
    s_->keys({"y"});
    ASSERT_TRUE(s_->wait_for("Your Monitor was degaussed")) << dump();
    s_->settle();
    s_->keys({"Escape", "Left", "Enter"});
    ASSERT_TRUE(s_->wait_for("  QUIT  ")) << dump();
    s_->keys({"Enter"});
    ASSERT_TRUE(s_->wait_for("<< EXIT ADJUSTMENT >>")) << dump();
    s_->keys({"y"});
    EXPECT_EQ(s_->wait_exit(), 2);
    EXPECT_TRUE(s_->wait_for("cannot save monitor state keep/monitor.state")) << dump();
    expect_terminal_restored();
}

}  // namespace

namespace {

// A terminate signal in the middle of the screens' Write EDID: the eight frames finish as one
// unit, the monitor keeps the whole new EDID (what the model holds), the line after the
// terminal is back says so, and the program ends with the signal's status.
TEST_F(SignalE2E, TerminateDuringWriteEdidFinishesTheEdidAndSaysWhatTheMonitorHolds) {
    start();
    const std::string before = text_of_file(dir() / "monitor.state");
    s_->keys({"Right", "Right", "Right", "Right", "Enter"});
    ASSERT_TRUE(s_->wait_for("Write EDID")) << dump();
    s_->keys({"Down", "Enter"});
    // The state file is saved after every frame: the first changed save is the write under way.
    ASSERT_TRUE(s_->wait_until([&] { return text_of_file(dir() / "monitor.state") != before; }, 5000)) << dump();
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(s_->wait_exit(), 128 + SIGTERM);
    expect_terminal_restored();
    EXPECT_TRUE(s_->wait_for("interrupted:")) << dump();
    EXPECT_TRUE(s_->wait_for("EDID written and verified")) << dump();

    const std::string bin = std::string(IICADJ_BINARY);
    const std::string in_dir = "cd " + shell_quote(dir().string()) + " && ";
    run(in_dir + bin + " model export-edid CRT17A.SFD model.bin");
    run(in_dir + bin + " --simulate --monitor-state monitor.state edid read -o monitor.bin");
    const std::string model = text_of_file(dir() / "model.bin");
    ASSERT_EQ(model.size(), 128u);
    EXPECT_EQ(text_of_file(dir() / "monitor.bin"), model);
}

}  // namespace
