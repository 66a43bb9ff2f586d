#pragma once
// The user's terminal: shows the cell screen through ncursesw, turns terminal input into
// PC key codes, and is restored on every way out.
class TerminalSession {
public:
    TerminalSession();   // a terminal smaller than 80x25, or no terminal, sets a refused video mode
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
};
