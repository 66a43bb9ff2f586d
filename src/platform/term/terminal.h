#pragma once
// The user's terminal: shows the cell screen through ncursesw, turns terminal input into
// PC key codes, and is restored on every way out (exit, fatal signals).
#include <memory>

struct TerminalOptions {
    bool ascii = false;  // box lines and shades in plain ASCII, whatever the terminal could show
};

class TerminalSession {
public:
    // A terminal that cannot be used (none, smaller than 80x25, no description, no cursor
    // addressing) sets a refused video mode, and the reason goes to stderr at the exit.
    explicit TerminalSession(const TerminalOptions& options = {});
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    struct Live;  // the curses screen, the view, the keyboard and the speaker while it runs

private:
    std::unique_ptr<Live> live_;
};
