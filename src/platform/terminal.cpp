#define NCURSES_NOMACROS
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/term_view.h"
#include "platform/tty_input.h"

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

// The view as the platform sees it: a resize noticed during a delay (not only in a key wait)
// is taken up before the next refresh.
class ResizeAwareView final : public ScreenView {
public:
    explicit ResizeAwareView(TermView& view) : view_(view) {}
    void refresh() override {
        if (take_resize()) view_.resized();
        view_.refresh();
    }

private:
    TermView& view_;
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
    set_term(g_live->screen);
    curs_set(1);
    if (g_live->view) g_live->view->reset_cursor_style();
    endwin();
    std::fflush(stdout);
}

// The glyphs are Unicode: make sure the character set is UTF-8 whatever the locale says.
void use_utf8_locale() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Input as plain bytes: CR stays CR, no stripping of the eighth bit, no flow control.
void plain_input_bytes(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

TerminalSession::TerminalSession() {
    int cols = 0, rows = 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || !terminal_size(STDOUT_FILENO, cols, rows) ||
        cols < kCols || rows < kRows) {
        g_screen.video_mode = kRefusedVideoMode;
        return;
    }
    use_utf8_locale();
    // Our handlers go in before curses starts, so it leaves these signals to us.
    install_fatal_signal_handlers();
    install_resize_signal();

    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (s == nullptr) {  // a terminal type curses does not know
        remove_resize_signal();
        remove_fatal_signal_handlers();
        g_screen.video_mode = kRefusedVideoMode;
        return;
    }
    set_term(s);
    raw();
    noecho();
    nonl();
    typeahead(-1);  // draw everything even when keys are waiting
    plain_input_bytes(STDIN_FILENO);
    def_prog_mode();

    live_ = std::make_unique<Live>();
    g_live = live_.get();
    live_->screen = s;
    live_->view = std::make_unique<TermView>(s, STDOUT_FILENO);
    live_->keys = std::make_unique<TtyKeySource>(STDIN_FILENO, resize_fd(), [] {
        if (g_live == nullptr) return;
        g_live->view->resized();
        g_live->view->refresh();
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
