#pragma once
// The user's terminal: shows the cell screen through ncursesw, turns terminal input into
// PC key codes, and is restored on every way out (exit, fatal signals).
#include <memory>

class TerminalSession {
public:
    TerminalSession();   // a terminal smaller than 80x25, or no terminal, sets a refused video mode
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    struct Live;  // the curses screen, the view, the keyboard and the speaker while it runs

private:
    std::unique_ptr<Live> live_;
};
