#pragma once
// The procedure every bar screen runs: load, wait for the display, draw, then one pass per
// key until Enter commits or Esc abandons.

// Set-VCP codes of the confirm frames.
inline constexpr int kGeometryConfirmCode = 0xEA;
inline constexpr int kColourNumberCode = 0xEB;
inline constexpr int kAdjustConfirmCode = 0xEC;

// Pauses, in milliseconds.

enum class SendRule {
    BeforeKey,      // every pass sends the selected value, then reads a key
    AfterValueKey,  // a value frame only after Left, Right, Home, End, PgUp or PgDn
};

struct AdjScreen {
    int screen;        // barno
    int first_item;    // item number at position 0
    int right;         // box right edge (0-based)
    int bottom;        // box bottom edge (0-based)
    const char* title;
    int title_col;     // on row 5, the box's top edge
    SendRule rule;
};

// Runs the screen. On Enter calls commit, which sends the confirm frames and stores the values.
// Leaves the area clear in every case. Returns true when the screen was committed.
bool run_adjust_screen(const AdjScreen& screen, void (*commit)());

// Clears the adjustment area (31,5)-(77,20) to light grey and sets the whole-screen window.
void leave_adjust_area();

// The screen's working values, as low bytes, into FDATA.SaveADJData.
void store_screen_values(const AdjScreen& screen);
