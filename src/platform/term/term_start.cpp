// Kept apart from the view: term.h defines every capability name as a macro.
#define NCURSES_NOMACROS
#include "platform/term/term_start.h"

// Ours first: term.h's capability macros would rename what these declare.
#include "platform/pc/screen.h"
#include "platform/term/term_view.h"

#include <curses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

using namespace screen_geom;

namespace {

constexpr int kLookEveryMs = 20;

// Emulators that speak xterm's control sequences, by the names their TERM usually has.
constexpr std::array<std::string_view, 16> kXtermLikeNames = {
    "xterm", "kitty",   "foot",    "alacritty", "wezterm", "ghostty", "contour", "rio",
    "konsole", "gnome", "vte",     "iterm",     "mintty",  "putty",   "terminator", "st-",
};

enum class Description { Found, Missing, NoDatabase };

struct Caps {
    Description found = Description::Missing;
    bool can_place_cursor = false;
};

// Reads the terminal description without starting curses on the terminal.
Caps look_up(const std::string& term, int fd) {
    Caps caps;
    int err = 0;
    if (setupterm(term.c_str(), fd, &err) != OK) {
        caps.found = err == -1 ? Description::NoDatabase : Description::Missing;
        return caps;
    }
    caps.found = Description::Found;
    char* cup = tigetstr("cup");
    const bool has_cup = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    caps.can_place_cursor = has_cup && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return caps;
}

std::string size_text(int cols, int rows) { return std::to_string(cols) + "x" + std::to_string(rows); }

bool big_enough(int fd, int& cols, int& rows) {
    return terminal_size(fd, cols, rows) && cols >= kCols && rows >= kRows;
}

// xterm's window-size request, CSI 8 ; rows ; cols t: the window grows where the emulator
// allows it (many do; xterm itself only with allowWindowOps). Then the size is looked at
// again for a while, without spinning.
bool ask_to_grow(int fd, int& cols, int& rows, int wait_ms) {
    const std::string request =
        "\x1b[8;" + std::to_string(std::max(rows, kRows)) + ";" + std::to_string(std::max(cols, kCols)) + "t";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(wait_ms);
    do {
        if (big_enough(fd, cols, rows)) return true;
        poll(nullptr, 0, kLookEveryMs);
    } while (clock::now() < deadline);
    return big_enough(fd, cols, rows);
}

}  // namespace

// The emulator's name may follow a vendor's or a multiplexer's prefix (unknown-xterm-kitty,
// screen.xterm-256color): it is looked for at the start of the type and after each '-' or '.'.
bool xterm_like(std::string_view term) {
    for (std::size_t at = 0;; ++at) {
        const std::string_view rest = term.substr(at);
        if (std::any_of(kXtermLikeNames.begin(), kXtermLikeNames.end(),
                        [&](std::string_view name) { return rest.starts_with(name); }))
            return true;
        at = term.find_first_of("-.", at);
        if (at == std::string_view::npos) return false;
    }
}

TerminalChoice choose_terminal(int in_fd, int out_fd, const char* term_env, int grow_wait_ms) {
    TerminalChoice c;
    if (isatty(in_fd) != 1 || isatty(out_fd) != 1) {
        c.refusal = std::string("iicadj: standard ") + (isatty(in_fd) != 1 ? "input" : "output") +
                    " is not a terminal: start iicadj in a terminal window";
        return c;
    }
    const std::string term = term_env == nullptr ? "" : term_env;
    if (term.empty()) {
        c.refusal = "iicadj: TERM is not set: set it to the terminal's type, e.g. TERM=xterm-256color";
        return c;
    }
    c.term = term;
    Caps caps = look_up(term, out_fd);
    if (caps.found != Description::Found && xterm_like(term)) {
        caps = look_up(kXtermFallback, out_fd);
        if (caps.found == Description::Found) {
            c.term = kXtermFallback;
            c.note = "iicadj: no terminfo entry for TERM=" + term + "; " + kXtermFallback + "'s was used instead";
        }
    }
    if (caps.found == Description::NoDatabase) {
        c.refusal = "iicadj: no terminfo database for TERM=" + term + ": install ncurses-base or set TERMINFO";
        return c;
    }
    if (caps.found == Description::Missing) {
        c.refusal = "iicadj: no terminfo entry for TERM=" + term + ": set TERM=xterm-256color or install it";
        return c;
    }
    if (!caps.can_place_cursor) {
        c.refusal = "iicadj: TERM=" + term + " cannot place the cursor: set TERM to the terminal's real type";
        return c;
    }
    int cols = 0, rows = 0;
    if (!big_enough(out_fd, cols, rows) && !(xterm_like(term) && ask_to_grow(out_fd, cols, rows, grow_wait_ms))) {
        c.refusal = "iicadj: the terminal is " + size_text(cols, rows) + "; iicadj needs " + size_text(kCols, kRows) +
                    ": enlarge the window";
        return c;
    }
    c.usable = true;
    return c;
}
