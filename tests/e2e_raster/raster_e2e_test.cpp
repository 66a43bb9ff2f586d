// The live view as a trainee runs it: iicadj raster --watch in a tmux pane beside another
// program that changes the simulated monitor, and the page for a projector in headless
// Chromium.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/matches.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = IICADJ_BINARY;

// The tests share one simulated monitor between processes through the file s.state in the scratch
// directory. Both vcp_set and the tmux panes start there, so the same relative name reaches the
// same file.
class RasterE2E : public ::testing::Test {
protected:
    void SetUp() override {
        copy_demo_models(dir_.path());
        ASSERT_TRUE(fs::exists(dir_ / "MNT.WRK"));
        // A known start: the tests that later set 22 to 255 then make a real change from 127, not
        // a repeat that would leave the picture as it was.
        ASSERT_EQ(vcp_set("22 127"), 0);
    }
    // Another program on the same simulated monitor, as the screens beside the view are.
    int vcp_set(const std::string& code_value) {
        const std::string cmd = "cd " + shell_quote(dir_.str()) + " && " + kBinary +
                                " --simulate --monitor-state s.state vcp set " + code_value + " >/dev/null 2>&1";
        // system() gives a wait status, not the exit code: a command that exits with 2 comes back
        // as 512 on Linux, and WEXITSTATUS takes the 2 out of it.
        return WEXITSTATUS(std::system(cmd.c_str()));
    }
    ScratchDir dir_{"iicadj-raster", ScratchDir::Enter::No};
};

TEST_F(RasterE2E, TheViewAnswersAChangeFromAnotherProgramAndLeavesTheTerminalAsItWas) {
    // The view's status is kept in s before the second stty overwrites $?, and (exit $s) hands it
    // on as the pane's own, which wait_exit then sees. stty -g prints the terminal's settings as
    // one line that can be compared.
    TmuxSession t("stty -g > before.stty; " + kBinary + " raster --watch --monitor-state s.state; s=$?; stty -g > after.stty; (exit $s)",
                  80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("q: quit"));
    // Rows count from 0, so 24 is the last of the 25.
    EXPECT_NE(t.row(24).find("CRT17A.SFD"), std::string::npos) << t.row(24);
    EXPECT_EQ(t.pane_value("alternate_on"), "1");
    EXPECT_EQ(t.pane_value("cursor_flag"), "0");
    // The picture must have stopped changing before it is kept, or the rest of the first drawing
    // would pass for the answer to the new value.
    t.settle();
    const std::string before = t.screen_with_escapes();

    ASSERT_EQ(vcp_set("22 255"), 0);  // H-SIZE to the top of its range
    EXPECT_TRUE(t.wait_until([&] { return t.screen_with_escapes() != before; }));
    t.settle();
    const std::string wider = t.screen_with_escapes();
    // Nothing changes while nothing is changed.
    t.settle(400);
    EXPECT_EQ(t.screen_with_escapes(), wider);

    // Drawn again for a window of another size, the status line on its last row.
    t.resize(100, 30);
    EXPECT_TRUE(t.wait_until([&] { return t.row(29).find("q: quit") != std::string::npos; }));

    t.keys({"q"});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.pane_value("alternate_on"), "0");
    EXPECT_EQ(t.pane_value("cursor_flag"), "1");
    EXPECT_EQ(text_of_file(dir_ / "before.stty"), text_of_file(dir_ / "after.stty"));
}

// The trainee's bench: the screens in one pane, the view in another, one simulated monitor.
TEST_F(RasterE2E, TheViewBesideTheScreensAnswersEachBarStep) {
    // Both sessions start in the same directory, so their s.state is one file: a key in the
    // screens can reach the view only through it.
    TmuxSession screens(kBinary + " --simulate --monitor-state s.state", 80, 25, "tmux-256color", dir_.str());
    TmuxSession view(kBinary + " raster --watch --monitor-state s.state", 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(screens.started() && view.started());
    ASSERT_TRUE(screens.wait_for("MENU Move"));
    ASSERT_TRUE(view.wait_for("q: quit"));
    screens.keys({"d", "t"});  // DIST. ADJ, BALANCE: PIN BALANCE is sent at once
    ASSERT_TRUE(screens.wait_for("GEOMETRIC BALANCE"));
    // The order matters: each key has to move the bar from where the one before left it, or the
    // view would have nothing new to show and the wait would fail.
    for (const char* key : {"Home", "End", "Left"}) {
        view.settle();
        // Taken before the key is sent; taken after it, the picture might already be the new one
        // and no difference would be seen.
        const std::string before = view.screen_with_escapes();
        screens.keys({key});
        EXPECT_TRUE(view.wait_until([&] { return view.screen_with_escapes() != before; })) << key;
    }
    view.keys({"q"});
    EXPECT_EQ(view.wait_exit(), 0);
}

TEST_F(RasterE2E, CtrlCEndsTheViewAndABadStateFileIsSaidOnTheStatusLine) {
    TmuxSession t(kBinary + " raster --watch --monitor-state s.state", 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("q: quit"));
    {
        // Written under another name, closed and then renamed over s.state: the rename replaces
        // the file in one step, so the view can't read it empty or half written.
        std::FILE* f = std::fopen((dir_ / "s.state.new").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a monitor state\n", f);
        std::fclose(f);
        fs::rename(dir_ / "s.state.new", dir_ / "s.state");
    }
    EXPECT_TRUE(t.wait_for("s.state"));
    // The model's name has to go from the last row, so the message takes the place of the usual
    // status line.
    EXPECT_TRUE(t.wait_until([&] { return t.row(24).find("CRT17A.SFD") == std::string::npos; }));
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.pane_value("alternate_on"), "0");
}

TEST_F(RasterE2E, ATerminatingSignalFromOutsideLeavesTheTerminalAsItWas) {
    // The inner sh writes its own process number and then becomes the view through exec, which
    // keeps that number. The single quotes leave $$ to the inner sh. The outer shell lives on to
    // record the settings and pass on the status.
    TmuxSession t("stty -g > before.stty; sh -c 'echo $$ > view.pid; exec " + kBinary +
                      " raster --watch --monitor-state s.state'; s=$?; stty -g > after.stty; (exit $s)",
                  80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("q: quit"));
    // The file is complete by now: it is written before exec, and the view's status line has been
    // seen.
    const pid_t pid = std::stoi(text_of_file(dir_ / "view.pid"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // A shell reports a child ended by signal N as 128 + N, here 128 + 15 = 143.
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    EXPECT_EQ(t.pane_value("alternate_on"), "0");
    EXPECT_EQ(t.pane_value("cursor_flag"), "1");
    EXPECT_EQ(text_of_file(dir_ / "before.stty"), text_of_file(dir_ / "after.stty"));
}

TEST_F(RasterE2E, WithoutATerminalTheViewSaysSoWithStatus2) {
    const std::string cmd = "cd " + shell_quote(dir_.str()) + " && " + kBinary +
                            " raster --watch --monitor-state s.state </dev/null >out.txt 2>err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
    EXPECT_NE(text_of_file(dir_ / "err.txt").find("--html"), std::string::npos);
}

// The lit pixels of a PNG file (bright enough to be the crosshatch's lines).
int lit_pixels(const fs::path& png) {
    // Cairo returns a surface in an error state, not null, for a file it can't read. The count
    // then stays 0, and destroying such a surface is allowed.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    int lit = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are stride bytes apart, which may be more than 4 * w. With a stride of
                // 1600, pixel x = 3, y = 2 starts at byte 3212. The sum of its three colour bytes
                // must pass 330, an average of 110 out of 255.
                const unsigned char* p = data + y * stride + 4 * x;
                if (p[0] + p[1] + p[2] > 330) ++lit;
            }
    }
    cairo_surface_destroy(s);
    return lit;
}

TEST_F(RasterE2E, ThePageShowsTheNewestPictureAndLoadsItAgainByItself) {
    // Ctrl-C reaches the pane's shell too: a trap keeps it to see the view's end.
    TmuxSession t("trap 'echo' INT; " + kBinary + " raster --watch --html view.html --monitor-state s.state --size 320x240",
                  80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(dir_ / "view.html"); }));
    // Not waited for: the picture has to be in place by the time the page appears, so that a
    // browser opening the page finds it.
    ASSERT_TRUE(fs::exists(dir_ / "view.png"));
    const std::string first = text_of_file(dir_ / "view.png");
    ASSERT_EQ(vcp_set("22 255"), 0);
    EXPECT_TRUE(t.wait_until([&] { return text_of_file(dir_ / "view.png") != first; }));

    const fs::path output = fs::path(IICADJ_BINARY).parent_path() / "test-output";
    fs::create_directories(output);
    // A profile of its own keeps the run apart from a Chromium already open for the user. Chromium
    // refuses to start as root with its sandbox on, hence the extra switch for that case only.
    const std::string chromium = std::string("chromium --headless --disable-gpu --no-first-run ") +
                                 "--disable-background-networking --disable-component-update --disable-sync " +
                                 "--user-data-dir=" + (dir_ / "profile").string() +
                                 (::geteuid() == 0 ? " --no-sandbox" : "");
    const fs::path shot = output / "raster-page.png";
    // A picture left by an earlier run must not pass for this one's.
    fs::remove(shot);
    const std::string page = "file://" + (dir_ / "view.html").string();
    // timeout ends a browser that hangs and returns 124, so the test fails instead of waiting for
    // ever.
    ASSERT_EQ(std::system(("timeout 60 " + chromium + " --window-size=400,300 --screenshot=" + shot.string() + " " +
                           page + " >" + (dir_ / "shot.log").string() + " 2>&1").c_str()),
              0)
        << text_of_file(dir_ / "shot.log");
    EXPECT_GT(lit_pixels(shot), 1000);  // the crosshatch, as the browser showed it
    // Two seconds of the page's own time: it has loaded the picture again, more than once.
    ASSERT_EQ(std::system(("timeout 60 " + chromium + " --virtual-time-budget=2000 --dump-dom " + page + " >" +
                           (dir_ / "dom.html").string() + " 2>" + (dir_ / "dom.log").string()).c_str()),
              0)
        << text_of_file(dir_ / "dom.log");
    const std::string dom = text_of_file(dir_ / "dom.html");
    const std::optional<Match> loads = first_match(dom, "data-loads=\"([0-9]+)\"");
    ASSERT_TRUE(loads) << dom;
    EXPECT_GE(std::stoi((*loads)[1]), 3);
    EXPECT_NE(dom.find("view.png?t="), std::string::npos);

    t.keys({"C-c"});
    // 130, the shell's report of an end by SIGINT; the view drawn in the terminal ends with 0 on
    // the same key.
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
