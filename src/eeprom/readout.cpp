// EEPROM read-out: two blocks, 512 bytes, shown as a hexadecimal dump that fills as they arrive.
#include <array>
#include <cstdint>

#include "shell/screen/bus_wait.h"
#include "eeprom/eeprom.h"
#include "eeprom/transfer.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"

namespace {

// Screen: sixteen bytes a row as 32 digits; the first block on the left from row 6, the second
// on the right from row 6 again.
constexpr int kBytesPerRow = 16;
constexpr int kLeftRowBase = 5;
constexpr int kRightRowBase = -11;  // the row counter goes on from 17 for the right half
constexpr int kLeftLabel = 3, kLeftBytes = 7;
constexpr int kRightLabel = 40, kRightBytes = 44;
constexpr int kDigitsPerByte = 2;
constexpr std::uint8_t kByteAttr = 0x1F;  // bright white on blue
constexpr int kBoxColour = 1, kBoxBackground = 6;
constexpr int kLeft = 1, kTop = 5, kRight = 77, kBottom = 22;
using pc::kLightGrey;

struct Read {
    int block;  // 0: the screen's first block, 1: its second
    std::uint8_t address;
};
constexpr std::array<Read, 4> kReads{{{0, 0x00}, {0, 0x80}, {1, 0x00}, {1, 0x80}}};

struct DumpCursor {
    int row = 0;
    int column = 0;
    int label_row = 0;
};

void show_byte(DumpCursor& at, bool right, int s, std::uint8_t byte) {
    if (s % kBytesPerRow == 0) {
        ++at.row;
        at.column = 0;
        at.label_row = at.row + (right ? kRightRowBase : kLeftRowBase);
        GotoXY(right ? kRightLabel : kLeftLabel, at.label_row);
        stdout_format("%03X:", s);
    }
    GotoXY((right ? kRightBytes : kLeftBytes) + kDigitsPerByte * at.column, at.label_row);
    set_attr(kByteAttr);
    put_format("%02X", byte);
    ++at.column;
    display_progress();  // the technician watches the bytes arrive
}

// Clears the screen's rectangle. It takes in the work area's bottom edge and the help box's
// top edge: both are put back, or they would stay broken for the rest of the run.
void leave() {
    clear_area(kLeft, kTop, kRight, kBottom, kLightGrey);
    mend_work_area_bottom();
    mend_help_box_top();
}

int eeprom_readout(std::uint8_t first_block, std::uint8_t second_block) {
    if (!presence_wait()) {
        leave();
        return 1;
    }
    box(kBoxColour, kBoxBackground, kLeft, kTop, kRight, kBottom);

    int s = 0;
    DumpCursor at;
    for (const Read& r : kReads) {
        const bool right = r.block == 1;
        read_eeprom(r.block == 0 ? first_block : second_block, r.address, [&](int, std::uint8_t byte) {
            show_byte(at, right, s, byte);
            ++s;
        });
    }

    wait_any_key();
    leave();
    return 1;
}

}  // namespace

int qz4_eeprom1() { return eeprom_readout(eeprom_block(0), eeprom_block(1)); }
int qz4_eeprom2() { return eeprom_readout(eeprom_block(2), eeprom_block(3)); }
