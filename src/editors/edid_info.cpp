// EDID INFO: the model's 128-byte EDID block as 8 rows of 16 bytes, checksum kept right. The
// field under the cursor is named on the grid's bottom line; F2 shows the block decoded.
#include <array>
#include <cstdint>

#include "edid/block.h"
#include "editors/edid_view.h"
#include "editors/editors.h"
#include "editors/table_edit.h"
#include "model/files.h"
#include "model/sfd.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "shell/screen/dialogs.h"
#include "shell/screen/textscreen.h"

using namespace table_edit;

namespace {
constexpr int kRows = 8;
constexpr int kCols = 16;
constexpr int kChecksumByte = kEdidSize - 1;  // all 128 bytes sum to 0 modulo 256
constexpr int kByteModulus = 0x100;

constexpr int kGridX = 6, kGridY = 4, kGridRight = 75, kGridBottom = 22;
// The saved rectangle: the grid, 1-based.
constexpr int kSaveLeft = kGridX + 1, kSaveTop = kGridY + 1, kSaveRight = kGridRight + 1,
              kSaveBottom = kGridBottom + 1;

constexpr int kColumns = 17;
constexpr std::array<std::int16_t, kColumns> kXArray = {4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr int kBands = 9;
constexpr std::array<std::int16_t, kBands> kYArray = {1, 1, 1, 1, 1, 1, 1, 1, 1};

constexpr int kHeaderRow = 5;
constexpr int kFirstDataRow = 7;
constexpr int kRowPitch = 2;
constexpr int kLabelX = 7;
constexpr int kFirstValueX = 13;
constexpr int kColPitch = 4;
constexpr char kCornerLabel[] = "EDID";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kQuestionX = 15, kQuestionY = 20;

using Block = std::array<std::array<std::int16_t, kCols>, kRows>;

// The field label sits on the grid's bottom line, from the second column's first cell to
// the last column's.
constexpr int kFieldLeft = kFirstValueX - 1, kFieldRight = kGridRight - 2;
constexpr edid_view::Area kViewArea{kGridX, kGridY, kGridRight, kGridBottom};

int value_x(int c) { return kFirstValueX + kColPitch * c; }
int value_y(int r) { return kFirstDataRow + kRowPitch * r; }

std::int16_t& byte_at(Block& data, int n) {
    return data[static_cast<std::size_t>(n / kCols)][static_cast<std::size_t>(n % kCols)];
}

void draw_labels() {
    set_attr(kLabelAttr);
    GotoXY(kGridX + column_offset(0, kXArray.data()), kHeaderRow);
    put_text(kCornerLabel);
    for (int c = 0; c < kCols; ++c) {
        GotoXY(kGridX + column_offset(c + 1, kXArray.data()), kHeaderRow);
        put_format(" %c", kHexDigits[c]);
    }
    for (int r = 0; r < kRows; ++r) {
        GotoXY(kLabelX, value_y(r));
        put_format(" %c ", kHexDigits[r]);
    }
}

void draw_values(Block& data) {
    for (int n = 0; n < kEdidSize; ++n) put_hex_byte(value_x(n % kCols), value_y(n / kCols), byte_at(data, n));
}

edid::Block bytes_of(Block& data) {
    edid::Block out{};
    for (int n = 0; n < kEdidSize; ++n) out[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(byte_at(data, n));
    return out;
}

// Stores into byte 127 the value that makes the whole block sum to 0 modulo 256, and shows it.
void update_checksum(Block& data) {
    unsigned sum = 0;
    for (int n = 0; n < kChecksumByte; ++n) sum += static_cast<unsigned>(byte_at(data, n)) & 0xFFu;
    const int check = static_cast<int>((kByteModulus - sum % kByteModulus) % kByteModulus);
    byte_at(data, kChecksumByte) = static_cast<std::int16_t>(check);
    put_hex_byte(value_x(kChecksumByte % kCols), value_y(kChecksumByte / kCols), check);
}
}  // namespace

int edid_info() {
    Block data{};
    for (int n = 0; n < kEdidSize; ++n) byte_at(data, n) = FDATA.DDC_Data.DATA[static_cast<std::size_t>(n)];

    SaveBuffer saved;
    save(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, saved);
    clear_area(kGridX, kGridY, kGridRight, kGridBottom, kGridBackground);
    Text_Tag(kGridX, kGridY, kColumns, kBands, kXArray.data(), kYArray.data());
    draw_labels();

    set_attr(kValueAttr);
    read_char();  // the grid shows first; a key brings the values
    draw_values(data);
    read_char();  // and a second one the checksum (an arrow key is both)
    update_checksum(data);

    edid_view::FieldLabel field_label(kFieldLeft, kFieldRight, kGridBottom);
    field_label.capture();
    int cur_x = 1;
    int cur_y = 0;
    for (;;) {
        const int x = value_x(cur_x - 1);
        const int y = value_y(cur_y);
        field_label.show(bytes_of(data), static_cast<std::size_t>(cur_y * kCols + cur_x - 1));
        change_attr(x, y, kCellWidth, kCursorMark);
        const KeyCode key = read_keycode();
        change_attr(x, y, kCellWidth, kCursorUnmark);

        if (key == keys::kUp) {
            cur_y = cur_y == 0 ? kRows - 1 : cur_y - 1;
        } else if (key == keys::kDown) {
            cur_y = cur_y == kRows - 1 ? 0 : cur_y + 1;
        } else if (key == keys::kLeft) {
            cur_x = cur_x == 1 ? kCols : cur_x - 1;
        } else if (key == keys::kRight) {
            cur_x = cur_x == kCols ? 1 : cur_x + 1;
        } else if (key == keys::kEnter) {
            edit_cell(x, y, data[static_cast<std::size_t>(cur_y)][static_cast<std::size_t>(cur_x - 1)]);
            update_checksum(data);  // still in the editing colours: the checksum shows red until passed over
        } else if (key == keys::fkey(2)) {
            edid_view::show_decoded(bytes_of(data), kViewArea);
        } else if (key == keys::kF10) {
            for (int n = 0; n < kEdidSize; ++n)
                FDATA.DDC_Data.DATA[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(byte_at(data, n));
            data_save_auto();
            break;
        } else if (key == keys::kEsc) {
            if (yes_no(kQuestionX, kQuestionY, kDiscardQuestion) == kYes) break;
        }
    }

    restore(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, saved);
    return 1;
}
