#pragma once
// The cell screen: 80x25 cells of (code page 437 byte, PC attribute), the one model
// that everything draws into. The terminal view shows it; tests read it directly.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace screen_geom {
inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kCols * kRows;
}  // namespace screen_geom

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// A window in 1-based absolute screen positions, inclusive.
struct TextWindow {
    int left = 1, top = 1, right = screen_geom::kCols, bottom = screen_geom::kRows;
    bool operator==(const TextWindow&) const = default;
};

struct CellScreen {
    std::array<Cell, screen_geom::kCells> cells{};
    int cursor_x = 0;  // 0-based absolute
    int cursor_y = 0;
    std::uint8_t attr = 0x07;
    TextWindow window{};
    std::uint8_t cursor_start = 6;
    std::uint8_t cursor_end = 7;
    int video_mode = 3;  // 3: 80-column colour text; anything else is refused at start-up
};

// The one screen model.
extern CellScreen g_screen;

// Put the screen model back to its power-on state (tests).
void screen_reset();

// --- direct cell access (0-based absolute) ---
Cell& cell_at(int x, int y);
void put_cell(int x, int y, std::uint8_t ch, std::uint8_t attr);
void set_cell_attr(int x, int y, std::uint8_t attr);

// --- platform operations of the text screen ---
int video_mode();
void set_cursor(int x, int y);                          // 0-based absolute
void set_cursor_shape(std::uint8_t start, std::uint8_t end);
bool cursor_shown();                                    // shape visible (bit 5 clear, start <= end)

void set_attr(std::uint8_t attr);
std::uint8_t current_attr();
void set_foreground(int c);  // attr = (attr & 0x70) | (c & 0x8F)
void set_background(int c);  // attr = (attr & 0x8F) | ((c << 4) & 0x70)

bool set_window(int left, int top, int right, int bottom);  // 1-based; false (unchanged) if refused
TextWindow current_window();
void full_window();           // the full screen (1,1)-(80,25)
void clear_window();          // spaces in the current attribute, cursor to the window's top-left
void goto_window(int x, int y);  // 1-based within the current window

// Text output at the cursor in the current attribute, with wrap and scroll inside the window.
// Character 7 sounds the bell and writes nothing.
void put_char(std::uint8_t ch);
void put_text(std::string_view text);
void put_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Rectangle copies, 1-based absolute corners, inclusive; row by row.
std::vector<Cell> copy_out(int left, int top, int right, int bottom);
void copy_in(int left, int top, int right, int bottom, const std::vector<Cell>& cells);

// "Standard output": text at the cursor that moves it on and leaves each cell's attribute.
void stdout_text(std::string_view text);
void stdout_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
