// Kept apart from the view: term.h defines every capability name as a macro.
#define NCURSES_NOMACROS
#include "platform/term/term_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

bool send_cursor_style(int fd, int style) {
    char* ss = tigetstr("Ss");
    if (ss == nullptr || ss == reinterpret_cast<char*>(-1)) return false;
    const char* seq = tiparm(ss, style);
    if (seq == nullptr) return false;
    // Written straight to the terminal after curses has flushed: the style has no padding
    // and does not depend on what curses drew.
    const std::size_t n = std::strlen(seq);
    return write(fd, seq, n) == static_cast<ssize_t>(n);
}
