#define NCURSES_NOMACROS
#include "platform/term/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/pc/display.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/os/signals.h"
#include "platform/pc/speaker.h"
#include "platform/term/term_start.h"
#include "platform/term/term_view.h"
#include "platform/term/tty_input.h"

using namespace screen_geom;

namespace {

constexpr int kRefusedVideoMode = 0;

// Tones and the bell both become the terminal's bell: one ring when a tone starts.
class TerminalSpeaker final : public Speaker {
public:
    void tone(unsigned) override {
        if (!sounding_) beep();
        sounding_ = true;
    }
    void silence() override { sounding_ = false; }
    void bell() override { beep(); }

private:
    bool sounding_ = false;
};

}  // namespace

struct TerminalSession::Live {
    SCREEN* screen = nullptr;
    std::unique_ptr<TermView> view;
    std::unique_ptr<ResizeAwareView> shown;
    std::unique_ptr<TtyKeySource> keys;
    TerminalSpeaker speaker;
};

namespace {

TerminalSession::Live* g_live = nullptr;
bool g_restored = false;

// Puts the terminal back as it was: cursor visible, modes and screen restored. Runs from
// the exit path and from the fatal signal handlers, once.
void restore_terminal() {
    if (g_live == nullptr || g_restored) return;
    g_restored = true;
    clear_signal_terminal();  // curses restores it now
    set_term(g_live->screen);
    curs_set(1);
    if (g_live->view) g_live->view->reset_cursor_style();
    endwin();
    std::fflush(stdout);
}

// The locale the user set decides what the terminal can show; no locale, C or POSIX
// keep UTF-8, which every current terminal emulator speaks.
GlyphSet use_locale(bool ascii) {
    std::setlocale(LC_ALL, "");
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            name = v;
            break;
        }
    }
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const GlyphSet glyphs = glyph_set_for(ascii, name, utf8);
    if (glyphs == GlyphSet::Unicode && !utf8) std::setlocale(LC_CTYPE, "C.UTF-8");
    return glyphs;
}

// One line said on stderr at the exit, after the terminal is back (and after the refused
// video mode's own message). Kept ready as bytes: the exit may come from a signal.
std::array<char, 512> g_exit_line{};
std::size_t g_exit_line_size = 0;

void say_at_exit(const std::string& line) {
    const std::size_t n = std::min(line.size(), g_exit_line.size() - 1);
    std::memcpy(g_exit_line.data(), line.data(), n);
    g_exit_line[n] = '\n';
    g_exit_line_size = n + 1;
    at_program_exit([] {
        [[maybe_unused]] auto written = write(STDERR_FILENO, g_exit_line.data(), g_exit_line_size);
    });
}

// Input as plain bytes: CR stays CR, no stripping of the eighth bit, no flow control.
void plain_input_bytes(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF);
    tcsetattr(fd, TCSANOW, &t);
}

// A capability's string, or "" when the terminal has none.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? std::string() : std::string(s);
}

// What the signal handlers write to leave the terminal and to take it back: prepared here,
// because a handler may do no more than write() bytes it already has.
void prepare_signal_restore(const termios& outside) {
    termios inside{};
    if (tcgetattr(STDIN_FILENO, &inside) != 0) return;
    // CAN first: it ends an escape sequence that the signal may have cut short.
    std::string leave = "\x18" + capability("sgr0") + capability("cnorm");
    if (const std::string ss = capability("Ss"); !ss.empty())
        if (const char* s = tiparm(ss.c_str(), 0)) leave += s;  // the terminal's own cursor style
    if (const std::string cup = capability("cup"); !cup.empty())
        if (const char* s = tiparm(cup.c_str(), kRows - 1, 0)) leave += s;
    leave += capability("rmcup");
    set_signal_terminal(STDOUT_FILENO, leave, capability("smcup"), outside, inside);
}

}  // namespace

TerminalSession::TerminalSession(const TerminalOptions& options) {
    const TerminalChoice choice = choose_terminal(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"));
    if (!choice.usable) {
        say_at_exit(choice.refusal);
        g_screen.video_mode = kRefusedVideoMode;
        return;
    }
    const GlyphSet glyphs = use_locale(options.ascii);
    termios outside{};
    const bool have_modes = tcgetattr(STDIN_FILENO, &outside) == 0;
    // Our handlers go in before curses starts, so it leaves these signals to us.
    install_fatal_signal_handlers();
    install_resize_signal();

    SCREEN* s = newterm(choice.term.c_str(), stdout, stdin);
    if (s == nullptr) {  // a terminal type curses does not know
        remove_resize_signal();
        remove_fatal_signal_handlers();
        say_at_exit("iicadj: curses cannot start on TERM=" + choice.term);
        g_screen.video_mode = kRefusedVideoMode;
        return;
    }
    if (!choice.note.empty()) say_at_exit(choice.note);  // registered first: said after the restore
    set_term(s);
    raw();
    noecho();
    nonl();
    typeahead(-1);  // draw everything even when keys are waiting
    plain_input_bytes(STDIN_FILENO);
    def_prog_mode();
    if (have_modes) prepare_signal_restore(outside);

    live_ = std::make_unique<Live>();
    g_live = live_.get();
    live_->screen = s;
    live_->view = std::make_unique<TermView>(s, STDOUT_FILENO, glyphs);
    live_->keys = std::make_unique<TtyKeySource>(STDIN_FILENO, resize_fd(), [] {
        if (g_live != nullptr) g_live->shown->refresh();  // takes up the resize or the return
    });
    live_->shown = std::make_unique<ResizeAwareView>(*live_->view);
    set_screen_view(live_->shown.get());
    set_key_source(live_->keys.get());
    set_speaker(&live_->speaker);
    at_program_exit(restore_terminal);
}

TerminalSession::~TerminalSession() {
    if (live_ == nullptr) return;
    set_screen_view(nullptr);
    set_key_source(nullptr);
    set_speaker(nullptr);
    restore_terminal();
    remove_resize_signal();
    remove_fatal_signal_handlers();
    delscreen(live_->screen);
    g_live = nullptr;
}
