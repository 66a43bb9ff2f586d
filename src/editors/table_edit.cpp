#include "editors/table_edit.h"

#include "editors/editors.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace table_edit {
namespace {
constexpr int kHexRadix = 16;
constexpr int kByteMask = 0xFF;
constexpr char kBell = 7;
}  // namespace

void put_hex_byte(int x, int y, int value) {
    GotoXY(x, y);
    put_format("%02X", static_cast<unsigned>(value & kByteMask));
}

void edit_cell(int x, int y, std::int16_t& value) {
    change_attr(x, y, kCellWidth, kEditMark);
    set_attr(kEditAttr);
    Iedit(x, y, &value, kCellWidth, kHexRadix);
    // A leading minus sign can give a value outside a byte; the cell holds only its low byte.
    value = static_cast<std::int16_t>(value & kByteMask);
    GotoXY(x, y);
    put_format("%02X%c", static_cast<unsigned>(value), kBell);  // every edit ends with a beep
    change_attr(x, y, kCellWidth, kCursorMark);
}
}  // namespace table_edit
