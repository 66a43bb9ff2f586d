#pragma once
// The checks before the screen takes over a terminal, each with the line that tells the
// technician what is wrong and what to do about it.
#include <string>
#include <string_view>

struct TerminalChoice {
    bool usable = false;
    std::string term;     // the terminal description to use (TERM, or the stand-in for it)
    std::string refusal;  // when not usable: one line for stderr, reason and remedy
    std::string note;     // said on stderr at the exit: a stand-in description was used
};

// Looks at the terminal on in_fd/out_fd whose type is term_env (getenv("TERM")): both must
// be terminals, the type must have a terminal description that can place the cursor (an
// xterm-like name without one gets xterm-256color's), and the window must be at least
// 80x25. A window too small on an xterm-like terminal is asked once to grow, and looked at
// again after up to grow_wait_ms, before it is refused.
TerminalChoice choose_terminal(int in_fd, int out_fd, const char* term_env, int grow_wait_ms = 500);

// Whether a terminal type names an xterm-compatible emulator (xterm-kitty, foot, alacritty...).
bool xterm_like(std::string_view term);

// The description used for an xterm-like terminal that has none installed.
inline constexpr const char* kXtermFallback = "xterm-256color";
