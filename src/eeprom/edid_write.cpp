// EDID write and verify: the model's 128 EDID bytes go to block 0xAE from offset 0x80, are read
// back, and every byte written is shown beside the byte read back.
#include <algorithm>
#include <cstdint>
#include <string>

#include "bus/transport.h"
#include "shell/screen/bus_wait.h"
#include "eeprom/eeprom.h"
#include "eeprom/block_write.h"
#include "eeprom/transfer.h"
#include "platform/os/signals.h"
#include "model/sfd.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"

namespace {

// Screen: ten bytes a row from row 6, each cell WW:RR six columns apart.
constexpr int kBytesPerRow = 10;
constexpr int kRowBase = 5;
constexpr int kLabelColumn = 5;
constexpr int kWrittenColumn = 12;
constexpr int kReadColumn = 15;
constexpr int kCellWidth = 6;
constexpr int kBoxColour = 1, kBoxBackground = 7;
constexpr int kBoxLeft = 3, kBoxTop = 5, kBoxRight = 72, kBoxBottom = 20;
constexpr int kClearLeft = 2, kClearTop = 5, kClearRight = 77, kClearBottom = 20;
using pc::kLightGrey;
constexpr int kVerdictX = 61, kVerdictY = 19;
constexpr int kHintX = 5;  // left of the verdict, below the last row of bytes
constexpr const char* kWriteProtectedLine = "No frame read back as written: write-protected?";
constexpr const char* kUnreadLine = "The monitor did not answer the read-back";
// Where the hint goes: the write did not start, as its intent could not be recorded.
constexpr const char* kRecordsRefusedLine = "Records cannot be written: nothing sent to the monitor";

constexpr std::uint8_t kWrittenAttr = 0x1F;  // bright white on blue
constexpr std::uint8_t kColonAttr = 0x13;    // cyan on blue
constexpr std::uint8_t kReadAttr = 0x1D;     // light magenta on blue
constexpr std::uint8_t kErrorAttr = 0x9D;    // blinking light magenta on blue
constexpr std::uint8_t kOkAttr = 0x9F;       // blinking bright white on blue

// Row and column of the next cell; the row advances before each group of ten bytes.
struct CellCursor {
    int row = 0;
    int column = 0;
    int advance(int i) {
        if (i % kBytesPerRow == 0) {
            ++row;
            column = 0;
        }
        return column++;
    }
};

void show_written(CellCursor& at, int i, std::uint8_t byte) {
    const bool new_row = i % kBytesPerRow == 0;
    const int column = at.advance(i);
    const int y = kRowBase + at.row;
    if (new_row) {
        GotoXY(kLabelColumn, y);
        stdout_format("%03d  :", i);
    }
    GotoXY(kWrittenColumn + kCellWidth * column, y);
    set_attr(kWrittenAttr);
    put_format("%02X", byte);
    set_attr(kColonAttr);
    put_char(':');
    display_progress();  // the technician watches the bytes arrive
}

void show_read(CellCursor& at, int i, std::uint8_t byte) {
    const int column = at.advance(i);
    GotoXY(kReadColumn + kCellWidth * column, kRowBase + at.row);
    set_attr(kReadAttr);
    put_format("%02X", byte);
    display_progress();  // the technician watches the bytes arrive
}

}  // namespace

int qz4_edid() {
    if (!presence_wait()) {
        clear_area(kClearLeft, kClearTop, kClearRight, kClearBottom, kLightGrey);
        return 1;
    }
    box(kBoxColour, kBoxBackground, kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);

    Edid sent{};
    std::copy(FDATA.DDC_Data.DATA.begin(), FDATA.DDC_Data.DATA.end(), sent.begin());
    Edid back{};
    CellCursor written;
    CellCursor read;
    int mismatches = 0;
    EdidWriteCheck check;
    {
        // A terminating signal waits for the whole EDID and its read-back; the program then
        // ends saying what the monitor holds.
        const SignalDeferral unit;
        check = write_and_check_edid(
            sent, back, [&](int i, std::uint8_t byte) { show_written(written, i, byte); },
            [&](int i, std::uint8_t byte) { show_read(read, i, byte); });
        mismatches = check.mismatches;
        if (deferred_signal() != 0 && !check.not_started)
            set_signal_exit_note(mismatches == 0 ? std::string("interrupted: Write EDID: the EDID written and verified")
                                                 : "interrupted: Write EDID: the EDID written, " +
                                                       std::to_string(mismatches) +
                                                       " bytes read back different; write it again");
    }

    GotoXY(kVerdictX, kVerdictY);
    if (check.not_started) {
        GotoXY(kHintX, kVerdictY);
        set_attr(kErrorAttr);
        put_text(kRecordsRefusedLine);
    } else if (mismatches != 0) {
        set_attr(kErrorAttr);
        put_format("Error bytes = %3d", mismatches);
        GotoXY(kHintX, kVerdictY);
        if (const BusFault fault = bus_fault(); fault.any())
            put_text(fault.problem.brief_text());
        else if (check.refused_frames != 0)
            put_format("The monitor refused %d of %d frames", check.refused_frames, kEdidFrames);
        else if (!check.read_back)
            put_text(kUnreadLine);
        else if (check.write_protected(sent, back))
            put_text(kWriteProtectedLine);
    } else {
        set_attr(kOkAttr);
        put_text("EDID Write OK !!");
    }

    wait_any_key();
    clear_area(kClearLeft, kClearTop, kClearRight, kClearBottom, kLightGrey);
    return 1;
}
