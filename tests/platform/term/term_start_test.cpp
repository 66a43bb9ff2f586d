// Which terminal types count as xterm-like: those get xterm-256color's description when
// their own is not installed, and are asked to grow when the window is too small.
#include <gtest/gtest.h>

#include "platform/term/term_start.h"

namespace {

TEST(XtermLike, EmulatorNamesAnywhereInTheTypeButNotLookAlikes) {
    const struct {
        const char* term;
        bool xterm_like;
    } cases[] = {
        {"xterm", true},
        {"xterm-kitty", true},
        {"foot-extra", true},
        {"alacritty", true},
        {"st-256color", true},
        // Vendor prefixes and multiplexer-over-emulator names still name the emulator.
        {"unknown-xterm-kitty", true},
        {"screen.xterm-256color", true},
        {"tmux.alacritty", true},
        {"vt100", false},
        {"linux", false},
        {"dumb", false},
        {"no-such-terminal", false},
        {"ansi", false},
        {"sun", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(xterm_like(c.term), c.xterm_like) << c.term;
}

}  // namespace
