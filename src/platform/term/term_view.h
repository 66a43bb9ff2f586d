#pragma once
// Shows the cell screen on a curses terminal. Only cells that changed since the last refresh
// are sent. A terminal smaller than 80x25 gets a notice until it is large enough again.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc/display.h"
#include "platform/term/glyphs.h"
#include "platform/pc/screen.h"

struct screen;  // a curses SCREEN

inline constexpr unsigned kProgressIntervalUs = 4000;

inline constexpr std::string_view kTooSmallNotice = "iicadj needs an 80x25 terminal: enlarge this window";

class TermView final : public ScreenView {
public:
    // screen: a curses screen from newterm() (made current here); size_fd: that terminal,
    // whose window size is asked after a resize and which takes the cursor style; glyphs:
    // what the terminal can show.
    TermView(screen* term, int size_fd, GlyphSet glyphs = GlyphSet::Unicode);

    void refresh() override;
    // At most one refresh per kProgressIntervalUs while a transfer fills the screen: a person
    // sees no difference, and the terminal is not sent a refresh for each of 512 bytes.
    void progress() override;
    // The window size may have changed: show the notice, or everything again.
    void resized();
    bool sixteen_colours() const { return sixteen_; }
    bool colours() const { return colour_; }
    bool too_small() const { return too_small_; }
    // Gives the terminal its own cursor style back if the view changed it (at the exit).
    void reset_cursor_style();
    // How many refreshes reached the terminal so far.
    std::uint64_t refreshes() const { return refreshes_; }
    // The terminal was handed back after a suspension, with the cursor shown in its own
    // style: everything is sent again, the cursor's visibility and style included.
    void taken_back();

private:
    void setup_colours();
    void draw_cell(int x, int y, const Cell& c);
    void show_notice();
    void place_cursor();

    screen* screen_;
    int size_fd_;
    GlyphSet glyphs_;
    bool sixteen_ = false;
    bool colour_ = false;
    bool too_small_ = false;
    bool shown_valid_ = false;  // false: every cell is sent at the next refresh
    int cursor_visibility_ = -1;
    bool cursor_styled_ = false;  // the terminal's cursor was made an underline
    std::array<Cell, screen_geom::kCells> shown_{};
    std::uint64_t last_refresh_us_ = 0;  // real time of the last refresh
    std::uint64_t refreshes_ = 0;
};

// The view as the program installs it: a resize or a return from a suspension noticed
// during a delay (not only in a key wait) is taken up before the next refresh, and a
// terminating signal that came ends the program there. Progress goes to the view's own
// progress, which keeps a transfer from refreshing the terminal for every byte.
class ResizeAwareView final : public ScreenView {
public:
    explicit ResizeAwareView(TermView& view) : view_(view) {}
    void refresh() override;
    void progress() override;

private:
    // True when the whole screen must be sent again (and the view was told so).
    bool catch_up();
    TermView& view_;
};

// Reads the terminal's size; false when fd is not a terminal.
bool terminal_size(int fd, int& cols, int& rows);
