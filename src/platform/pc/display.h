#pragma once
// The view that shows the cell screen. The terminal is brought up to date whenever the
// program waits: a key wait, a millisecond delay, the exit.
class ScreenView {
public:
    virtual ~ScreenView() = default;
    virtual void refresh() = 0;  // send what changed since the last refresh
    // Bytes are arriving one by one: show them as they go. A view may take several together
    // (the next wait refreshes in any case); by default it refreshes each time.
    virtual void progress() { refresh(); }
};

void set_screen_view(ScreenView* view);  // nullptr: nothing shows the screen (tests)
void display_refresh();
void display_progress();  // a transfer screen showed another byte
