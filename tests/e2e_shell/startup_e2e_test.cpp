// build/iicadj refusing a terminal it cannot use: the video mode message where it always
// was, and one line on stderr that says why and what to do; an xterm-like terminal asked
// once to grow; an xterm-like name without a description run on xterm-256color's.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

struct Refusal {
    const char* name;
    int cols, rows;
    const char* env;  // what the command line sets before iicadj
    const char* line;
};

class StartupE2E : public ::testing::TestWithParam<Refusal> {};

TEST_P(StartupE2E, RefusedWithTheVideoMessageAndOneLineThatSaysWhy) {
    const Refusal& r = GetParam();
    ScratchDir dir("iicadj-startup", ScratchDir::Enter::No);
    TmuxSession s(std::string(r.env) + " " + IICADJ_BINARY + " --simulate 2> stderr.txt", r.cols, r.rows,
                  "tmux-256color", dir.str());
    ASSERT_TRUE(s.started());
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_TRUE(s.wait_for("Video must be in 80 column text mode."));
    EXPECT_EQ(text_of_file(dir / "stderr.txt"), std::string(r.line) + "\n");
    EXPECT_EQ(s.pane_value("alternate_on"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, StartupE2E,
    ::testing::Values(
        Refusal{"Small", 80, 24, "", "iicadj: the terminal is 80x24; iicadj needs 80x25: enlarge the window"},
        Refusal{"Narrow", 79, 30, "", "iicadj: the terminal is 79x30; iicadj needs 80x25: enlarge the window"},
        Refusal{"Dumb", 80, 25, "TERM=dumb", "iicadj: TERM=dumb cannot place the cursor: set TERM to the terminal's real type"},
        Refusal{"Unknown", 80, 25, "TERM=no-such-terminal",
                "iicadj: no terminfo entry for TERM=no-such-terminal: set TERM=xterm-256color or install it"},
        Refusal{"Unset", 80, 25, "env -u TERM",
                "iicadj: TERM is not set: set it to the terminal's type, e.g. TERM=xterm-256color"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StartupNoTty, InputThatIsNotATerminalIsRefused) {
    ScratchDir dir("iicadj-startup", ScratchDir::Enter::No);
    const std::string cmd = "cd '" + dir.str() + "' && " + IICADJ_BINARY +
                            " --simulate < /dev/null > stdout.txt 2> stderr.txt";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(text_of_file(dir / "stdout.txt"), "\n\tVideo must be in 80 column text mode.\n");
    EXPECT_EQ(text_of_file(dir / "stderr.txt"), "iicadj: standard input is not a terminal: start iicadj in a terminal window\n");
}

TEST(StartupFallback, XtermLikeNameWithoutAnEntryRunsAndSaysSoAtTheExit) {
    ScratchDir dir("iicadj-startup", ScratchDir::Enter::No);
    copy_demo_models(dir.path());
    TmuxSession s(std::string("TERM=xterm-no-such-emulator ") + IICADJ_BINARY + " --simulate 2> stderr.txt", 80, 25,
                  "tmux-256color", dir.str());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for("MENU Move"));
    EXPECT_EQ(text_of_file(dir / "stderr.txt"), "");  // nothing while the screen is up
    s.keys({"Left", "Enter"});
    ASSERT_TRUE(s.wait_for("  QUIT  "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("EXIT ADJUSTMENT"));
    s.keys({"y"});
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_EQ(text_of_file(dir / "stderr.txt"),
              "iicadj: no terminfo entry for TERM=xterm-no-such-emulator; xterm-256color's was used instead\n");
}

// build/iicadj on a pseudo-terminal of 80x24 that plays an xterm: it may answer the
// window-size request by growing.
class GrowingTerminal {
public:
    explicit GrowingTerminal(const ScratchDir& dir) {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 24;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.str().c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(IICADJ_BINARY, IICADJ_BINARY, "--simulate", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~GrowingTerminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    // Reads what the program writes until `until` shows up (or it ends, or 30 s pass: a
    // loaded machine is slow); grows the window to 80x25 when asked and `grow` is set.
    bool read_until(const std::string& until, bool grow) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (requests() > answered_ && grow) {
                winsize ws{};
                ws.ws_col = 80;
                ws.ws_row = 25;
                ioctl(master_, TIOCSWINSZ, &ws);
                ++answered_;
            }
            if (output.find(until) != std::string::npos) return true;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return false;  // the program ended
            output.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    }
    int requests() const {
        int n = 0;
        for (auto at = output.find(kRequest); at != std::string::npos; at = output.find(kRequest, at + 1)) ++n;
        return n;
    }
    int wait_status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static constexpr const char* kRequest = "\x1b[8;25;80t";
    std::string output;

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int answered_ = 0;
    bool ended_ = false;
};

TEST(StartupGrow, XtermAskedOnceToGrowStartsWhenItDoes) {
    ScratchDir dir("iicadj-startup", ScratchDir::Enter::No);
    copy_demo_models(dir.path());
    GrowingTerminal t(dir);
    EXPECT_TRUE(t.read_until("IIC ADJUSTMENT", true)) << t.output;
    EXPECT_EQ(t.requests(), 1);
}

TEST(StartupGrow, XtermThatDoesNotGrowIsRefusedAfterOneRequest) {
    ScratchDir dir("iicadj-startup", ScratchDir::Enter::No);
    GrowingTerminal t(dir);
    EXPECT_TRUE(t.read_until("enlarge the window", false)) << t.output;
    EXPECT_EQ(t.requests(), 1);
    EXPECT_NE(t.output.find("Video must be in 80 column text mode."), std::string::npos);
    EXPECT_NE(t.output.find("iicadj: the terminal is 80x24; iicadj needs 80x25: enlarge the window"), std::string::npos);
    t.read_until("never shown", false);  // to the end of the output
    EXPECT_EQ(t.wait_status(), 1);
}

// The main screen's corners and title shades as a Latin-1 terminal and --ascii get them.
struct Charset {
    const char* name;
    const char* env;
    const char* args;
    // The menu bar box's top-left cells, as capture-pane gives them: tmux keeps a cell of the
    // line-drawing set as its letter ('l' the corner, 'q' the line, 'a' the checker board).
    const char* corner;
    const char* shade;   // the title bar's first cell
};

class CharsetE2E : public ::testing::TestWithParam<Charset> {};

TEST_P(CharsetE2E, MainScreenInTheGlyphsTheTerminalHas) {
    const Charset& c = GetParam();
    ScratchDir dir("iicadj-charset", ScratchDir::Enter::No);
    copy_demo_models(dir.path());
    TmuxSession s(std::string("env ") + c.env + " " + IICADJ_BINARY + " --simulate " + c.args, 80, 25,
                  "tmux-256color", dir.str());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for("MENU Move"));
    s.settle();
    const std::vector<std::string> rows = s.screen();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_TRUE(rows[1].starts_with(c.corner)) << rows[1];
    EXPECT_TRUE(rows[0].starts_with(c.shade)) << rows[0];
    EXPECT_NE(rows[2].find("DIST. ADJ"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CharsetE2E,
    ::testing::Values(Charset{"Utf8ForC", "LANG=C LC_ALL=", "", "\u2554\u2550", "\u2593"},
                      Charset{"Latin1", "LC_ALL=en_US.ISO-8859-1", "", "lq", "a"},
                      Charset{"AsciiSwitch", "LC_ALL=C.UTF-8", "--ascii", "+=", "#"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
