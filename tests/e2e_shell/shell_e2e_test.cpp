// build/iicadj in an 80x25 tmux session: the main screen, the menus, the exit dialog, the
// video-mode refusal, a shrinking window, and the terminal left as it was at the exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

std::u32string utf32(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Columns from..to of a captured row (code points), padded with the spaces tmux trims.
std::string cols(const std::string& row, int from, int to) {
    std::u32string r = utf32(row);
    r.resize(80, U' ');
    std::string out;
    for (int x = from; x <= to; ++x) {
        char32_t c = r[static_cast<std::size_t>(x)];
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("#");
    }
    return out;
}

// Colours of every cell from capture-pane -e: 16-colour numbers as the terminal shows them.
struct Look {
    int fg = 7, bg = 0;
    bool blink = false, bold = false;
    int seen_fg() const { return bold && fg < 8 ? fg + 8 : fg; }
};

std::vector<std::vector<Look>> looks(const std::string& captured) {
    std::vector<std::vector<Look>> grid;
    std::istringstream in(captured);
    Look pen;
    for (std::string line; std::getline(in, line);) {
        std::vector<Look> row;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> ps;
                std::stringstream params(line.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(params, p, ';');) ps.push_back(p.empty() ? 0 : std::stoi(p));
                if (ps.empty()) ps.push_back(0);
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    int p = ps[k];
                    if (p == 0) pen = Look{};
                    else if (p == 1) pen.bold = true;
                    else if (p == 5) pen.blink = true;
                    else if (p == 22) pen.bold = false;
                    else if (p == 25) pen.blink = false;
                    else if (p >= 30 && p <= 37) pen.fg = p - 30;
                    else if (p == 39) pen.fg = 7;
                    else if (p >= 40 && p <= 47) pen.bg = p - 40;
                    else if (p == 49) pen.bg = 0;
                    else if (p >= 90 && p <= 97) pen.fg = p - 90 + 8;
                    else if (p >= 100 && p <= 107) pen.bg = p - 100 + 8;
                    else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        (p == 38 ? pen.fg : pen.bg) = ps[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(line[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            row.push_back(pen);
        }
        grid.push_back(row);
    }
    return grid;
}

// PC attribute as a terminal with 16 colours shows it.
Look pc(int attr) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    Look l;
    l.fg = ansi[attr & 7] + ((attr & 8) ? 8 : 0);
    l.bg = ansi[(attr >> 4) & 7];
    l.blink = (attr & 0x80) != 0;
    return l;
}

::testing::AssertionResult has_attr(const std::vector<std::vector<Look>>& g, int x, int y, int attr) {
    if (y >= static_cast<int>(g.size()) || x >= static_cast<int>(g[static_cast<std::size_t>(y)].size()))
        return ::testing::AssertionFailure() << "no cell (" << x << "," << y << ")";
    const Look& l = g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    const Look want = pc(attr);
    if (l.seen_fg() == want.fg && l.bg == want.bg && l.blink == want.blink) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell (" << x << "," << y << ") fg " << l.seen_fg() << " bg " << l.bg
                                         << " blink " << l.blink << ", want attr " << std::hex << attr;
}

struct AttrAt {
    int x, y, attr;
};

// Waits until every cell shows its attribute: the program may not have taken the keys sent
// before yet. The checks that follow say which cell differs, if one still does.
bool wait_attrs(TmuxSession& s, const std::vector<AttrAt>& cells) {
    return s.wait_until([&] {
        const auto g = looks(s.screen_with_escapes());
        for (const AttrAt& c : cells)
            if (!has_attr(g, c.x, c.y, c.attr)) return false;
        return true;
    });
}

class ShellE2E : public ::testing::Test {
protected:
    // iicadj between two snapshots of the tty modes; its pid in iicadj.pid.
    std::string command() const {
        return "stty -g > stty.before; sh -c 'echo $$ > iicadj.pid; exec " + std::string(IICADJ_BINARY) +
               " --simulate'; s=$?; stty -g > stty.after; (exit $s)";
    }

    std::unique_ptr<TmuxSession> start(int cols = 80, int rows = 25) {
        // The demo models, when the build made them, are in place before the program looks
        // for them, so start-up finds its model.
        dirs_.push_back(std::make_unique<ScratchDir>("iicadj-shell-e2e", ScratchDir::Enter::No));
        copy_demo_models(dirs_.back()->path());
        auto s = std::make_unique<TmuxSession>(command(), cols, rows, "tmux-256color", dirs_.back()->str());
        EXPECT_TRUE(s->started());
        return s;
    }

    // Up to the menu bar: past a start-up message about a missing model, if there is one.
    void reach_main_screen(TmuxSession& s) {
        for (int tries = 0; !models_ && tries < 3; ++tries) {
            if (s.wait_for("MENU Move", 1500)) break;
            s.keys({"Enter"});
        }
        ASSERT_TRUE(s.wait_for("MENU Move")) << dump(s);
        s.settle();
    }

    static std::string dump(TmuxSession& s) {
        std::string out = "screen:\n";
        for (const std::string& r : s.screen()) out += r + "\n";
        return out;
    }

    const bool models_ = demo_models_built();
    // Outlive the sessions: a test's session ends before the fixture does.
    std::vector<std::unique_ptr<ScratchDir>> dirs_;

    void expect_terminal_restored(TmuxSession& s) {
        // tmux reads the program's last output in its own time, maybe after the program ended.
        s.wait_until([&] { return s.pane_value("alternate_on") == "0" && s.pane_value("cursor_flag") == "1"; });
        EXPECT_EQ(text_of_file(fs::path(s.workdir()) / "stty.before"), text_of_file(fs::path(s.workdir()) / "stty.after"));
        EXPECT_EQ(s.pane_value("alternate_on"), "0");
        EXPECT_EQ(s.pane_value("cursor_flag"), "1");
    }
};

TEST_F(ShellE2E, MainScreenTextsAndColours) {
    auto s = start();
    reach_main_screen(*s);
    wait_attrs(*s, {{0, 0, 0x71}, {3, 2, 0xAF}, {10, 10, 0x71}, {17, 23, 0x3A}});
    auto rows = s->screen();
    ASSERT_GE(rows.size(), 25u) << dump(*s);
    EXPECT_EQ(cols(rows[0], 0, 44), "#################<< IIC ADJUSTMENT  PROGRAM :");
    EXPECT_EQ(cols(rows[0], 57, 78), "  >>##################");
    EXPECT_EQ(cols(rows[2], 1, 77), "  DIST. ADJ    COLOR ADJ     COMMAND       EDIT        EEPROM        QUIT    ");
    EXPECT_EQ(cols(rows[23], 2, 77), "  MENU Move :  Arrow or Space                         MENU Select : Enter   ");
    EXPECT_EQ(utf32(rows[1])[0], U'╔');
    EXPECT_EQ(utf32(rows[3])[78], U'╝');
    EXPECT_EQ(utf32(rows[22])[0], U'╔');
    EXPECT_EQ(utf32(rows[24])[78], U'╝');
    EXPECT_EQ(utf32(rows[0])[0], U'▓');

    auto g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 0, 0, 0x71));    // shade
    EXPECT_TRUE(has_attr(g, 20, 0, 0x75));   // title text
    EXPECT_TRUE(has_attr(g, 78, 0, 0x71));
    EXPECT_TRUE(has_attr(g, 0, 1, 0x1F));    // bar box
    EXPECT_TRUE(has_attr(g, 3, 2, 0xAF));    // current bar item, blinking
    EXPECT_TRUE(has_attr(g, 16, 2, 0x1F));
    EXPECT_TRUE(has_attr(g, 10, 10, 0x71));  // work area
    EXPECT_TRUE(has_attr(g, 0, 22, 0x1B));   // help box
    EXPECT_TRUE(has_attr(g, 1, 23, 0x1B));
    EXPECT_TRUE(has_attr(g, 4, 23, 0x3E));   // help label
    EXPECT_TRUE(has_attr(g, 17, 23, 0x3A));  // help key
    for (int y : {0, 2, 12, 23, 24}) EXPECT_TRUE(has_attr(g, 79, y, 0x07));  // column 79 never drawn
}

TEST_F(ShellE2E, MenuNavigation) {
    auto s = start();
    reach_main_screen(*s);
    s->keys({"e"});  // hotkey: COMMAND
    ASSERT_TRUE(s->wait_for("PRESET START")) << dump(*s);
    wait_attrs(*s, {{28, 4, 0xDF}, {28, 5, 0x1F}});
    s->settle();
    EXPECT_EQ(cols(s->row(4), 28, 39), "PRESET START");
    EXPECT_EQ(cols(s->row(8), 28, 39), "Init CDTTIME");
    auto g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 28, 4, 0xDF));
    EXPECT_TRUE(has_attr(g, 28, 5, 0x1F));

    s->keys({"Down", "Down", "Up"});
    wait_attrs(*s, {{28, 5, 0xDF}, {28, 4, 0x1F}});
    g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 28, 5, 0xDF));
    EXPECT_TRUE(has_attr(g, 28, 4, 0x1F));

    // The hotkey left the bar's current item on DIST. ADJ: Right steps from there.
    s->keys({"Right"});
    ASSERT_TRUE(s->wait_for("DRIVE ADJ")) << dump(*s);
    s->wait_gone("PRESET START");
    s->settle();
    EXPECT_EQ(cols(s->row(4), 15, 25), " DRIVE ADJ ");
    EXPECT_EQ(cols(s->row(4), 28, 39), "############") << "COMMAND pull-down put back";

    s->keys({"Right", "Right"});  // COMMAND, then EDIT, each opened at once
    ASSERT_TRUE(s->wait_for("MODEL SEL.")) << dump(*s);
    s->settle();
    EXPECT_EQ(cols(s->row(4), 41, 52), " MODEL SEL. ");
    s->keys({"Escape"});
    s->wait_gone("MODEL SEL.");
    wait_attrs(*s, {{42, 2, 0xAF}});
    EXPECT_EQ(s->screen()[4].find("MODEL SEL."), std::string::npos) << dump(*s);
    g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 42, 2, 0xAF));  // back on the bar at EDIT
    s->keys({"Left"});
    wait_attrs(*s, {{29, 2, 0xAF}, {42, 2, 0x1F}});
    g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 29, 2, 0xAF));
    EXPECT_TRUE(has_attr(g, 42, 2, 0x1F));
    s->keys({"Left", "Left", "Left"});  // wraps from DIST. ADJ to QUIT
    wait_attrs(*s, {{68, 2, 0xAF}});
    g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 68, 2, 0xAF));
}

// 300 arrows at once on BALANCE (a paste, a tmux send-keys, a laggy ssh link): every one is a
// step, none turns into Esc, and the screen stays open. PIN-BALANCE, the top item, goes from
// 0 up to 120, down to 20 and up to 100 without touching a limit, so any key lost shows; then
// 300 Rights take it to its limit, 127.
TEST_F(ShellE2E, ABurstOfArrowsIsEveryStepAndNeverAnEsc) {
    if (!models_) GTEST_SKIP() << "the demo models were not built";
    auto s = start();
    reach_main_screen(*s);
    s->keys({"d", "t"});
    ASSERT_TRUE(s->wait_for("GEOMETRIC BALANCE")) << dump(*s);
    s->keys({"Home"});
    constexpr int kValueRow = 8;  // the top bar's row
    ASSERT_TRUE(s->wait_until([&] { return cols(s->row(kValueRow), 37, 39) == "  0"; })) << dump(*s);
    std::vector<std::string> burst(120, "Right");
    burst.insert(burst.end(), 100, "Left");
    burst.insert(burst.end(), 80, "Right");
    s->burst(burst);
    EXPECT_TRUE(s->wait_until([&] { return cols(s->row(kValueRow), 37, 39) == "100"; })) << dump(*s);
    s->burst(std::vector<std::string>(300, "Right"));
    EXPECT_TRUE(s->wait_until([&] { return cols(s->row(kValueRow), 37, 39) == "127"; })) << dump(*s);
    s->settle();
    EXPECT_TRUE(s->wait_for("GEOMETRIC BALANCE", 100)) << "the screen closed\n" << dump(*s);
    EXPECT_EQ(cols(s->row(kValueRow), 37, 39), "127") << dump(*s);
}

TEST_F(ShellE2E, ExitDialogEscThenYesEndsWithStatusOneAndRestoresTheTerminal) {
    auto s = start();
    reach_main_screen(*s);
    s->keys({"C-c"});  // only a character inside the program: it runs on
    s->keys({"M-e"});  // Alt+E: an extended key the bar ignores, not Esc and the E hot key
    s->settle();
    EXPECT_FALSE(s->wait_for("Read EEP", 300)) << dump(*s);
    s->keys({"Left", "Enter"});
    ASSERT_TRUE(s->wait_for("  QUIT  ")) << dump(*s);
    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for("<< EXIT ADJUSTMENT >>")) << dump(*s);
    s->keys({"n"});  // ignored
    s->keys({"M-y"});  // Alt+Y: neither Esc nor Y
    s->settle();
    EXPECT_TRUE(s->wait_for("Do you want to Exit Adjustment ?"));
    wait_attrs(*s, {{31, 11, 0x9B}, {25, 14, 0x70}});
    auto g = looks(s->screen_with_escapes());
    EXPECT_TRUE(has_attr(g, 31, 11, 0x9B));
    EXPECT_TRUE(has_attr(g, 25, 14, 0x70));

    s->keys({"Escape"});
    s->wait_gone("EXIT ADJUSTMENT");
    wait_attrs(*s, {{16, 5, 0x7F}, {63, 20, 0x7F}, {40, 12, 0x7F}, {17, 19, 0x7F}});
    s->settle();
    EXPECT_FALSE(s->wait_for("EXIT ADJUSTMENT", 200)) << dump(*s);
    g = looks(s->screen_with_escapes());
    for (auto [x, y] : {std::pair{16, 5}, {63, 20}, {40, 12}, {17, 19}}) {
        EXPECT_TRUE(has_attr(g, x, y, 0x7F));
        EXPECT_EQ(cols(s->row(y), x, x), " ");
    }

    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for("<< EXIT ADJUSTMENT >>")) << dump(*s);
    s->keys({"y"});
    EXPECT_EQ(s->wait_exit(), 1);
    expect_terminal_restored(*s);
}

TEST_F(ShellE2E, SmallTerminalIsRefusedBeforeAnythingIsDrawn) {
    auto s = start(70, 20);
    EXPECT_EQ(s->wait_exit(), 1);
    EXPECT_TRUE(s->wait_for("Video must be in 80 column text mode.")) << dump(*s);
    EXPECT_FALSE(s->wait_for("IIC ADJUSTMENT", 100));
    expect_terminal_restored(*s);
}

TEST_F(ShellE2E, ShrunkWindowShowsANoticeUntilItIsLargeEnough) {
    auto s = start();
    reach_main_screen(*s);
    s->keys({"e"});
    ASSERT_TRUE(s->wait_for("PRESET START"));
    s->resize(60, 20);
    ASSERT_TRUE(s->wait_for("needs an 80x25 terminal")) << dump(*s);
    s->resize(80, 25);
    ASSERT_TRUE(s->wait_for("PRESET START")) << dump(*s);
    s->settle();
    EXPECT_TRUE(s->wait_for("MENU Select"));  // help line of the pull-down
    EXPECT_EQ(cols(s->row(4), 28, 39), "PRESET START");
    s->wait_gone("needs an 80x25");
    EXPECT_FALSE(s->wait_for("needs an 80x25", 100));
}

}  // namespace

// EDID INFO in the real binary: the field under the cursor on the grid's bottom line, F2's
// decoded view a page at a time, and Esc back to the grid.
TEST_F(ShellE2E, EdidInfoNamesTheFieldAndF2ShowsTheBlockDecoded) {
    auto s = start();
    reach_main_screen(*s);
    s->keys({"q", "d"});  // EDIT, then EDID INFO
    ASSERT_TRUE(s->wait_for("Decode : F2")) << dump(*s);
    s->keys({"Right"});   // one extended key passes both entry waits; the cursor on byte 0x00
    ASSERT_TRUE(s->wait_for(" Header, 0x00-0x07 ")) << dump(*s);
    EXPECT_EQ(cols(s->row(22), 12, 30), " Header, 0x00-0x07 ");
    s->keys({"Down"});    // byte 0x10
    ASSERT_TRUE(s->wait_for(" Week of manufacture, 0x10 ")) << dump(*s);

    s->keys({"F2"});
    ASSERT_TRUE(s->wait_for("EDID decoded: page 1 of ")) << dump(*s);
    s->settle();
    EXPECT_EQ(cols(s->row(4), 8, 27), " EDID decoded: page ");
    if (models_) {
        EXPECT_EQ(cols(s->row(5), 8, 19), "No problems.") << dump(*s);
    }
    s->keys({"PageDown"});
    ASSERT_TRUE(s->wait_for("EDID decoded: page 2 of ")) << dump(*s);
    s->keys({"Escape"});
    ASSERT_TRUE(s->wait_gone("EDID decoded")) << dump(*s);
    ASSERT_TRUE(s->wait_for(" Week of manufacture, 0x10 ")) << dump(*s);
    EXPECT_EQ(cols(s->row(5), 7, 10), "EDID");  // the grid's corner label again

    s->keys({"Escape"});
    ASSERT_TRUE(s->wait_for("Don't save and Exit")) << dump(*s);
    s->keys({"y"});
    ASSERT_TRUE(s->wait_gone("Decode : F2")) << dump(*s);
}
