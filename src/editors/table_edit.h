#pragma once
// What the two table editors share: their colours, the question before edits are thrown
// away, and the editing of one two-digit hexadecimal cell.
#include <cstdint>

namespace table_edit {
inline constexpr int kGridBackground = 1;           // blue; the lines keep the current foreground
inline constexpr std::uint8_t kLabelAttr = 0x1E;    // yellow on blue
inline constexpr std::uint8_t kValueAttr = 0x1F;    // white on blue
inline constexpr std::uint8_t kEditAttr = 0x4F;     // white on red, while a cell is typed into
inline constexpr std::uint8_t kCursorMark = 0x20;   // green background: the cursor cell
inline constexpr std::uint8_t kCursorUnmark = 0x10; // blue background again
inline constexpr std::uint8_t kEditMark = 0x40;     // red background
inline constexpr int kCellWidth = 2;                // two hexadecimal digits
inline constexpr char kDiscardQuestion[] = " Don't save and Exit ? : ( Y / N )  ";
inline constexpr std::int8_t kYes = 1;

// Writes a byte as two upper-case hexadecimal digits at (x, y) in the current attribute.
void put_hex_byte(int x, int y, int value);

// Edits the byte shown at (x, y) in place: red while typed into, a beep when done, and the
// cell marked as the cursor again. The value stays the byte that is shown and saved.
void edit_cell(int x, int y, std::int16_t& value);
}  // namespace table_edit
