// ADJ. INFO: the VCP codes and maxima of the model's adjustment items in three grids.
#include <array>
#include <cstdint>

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
constexpr int kRows = 3;            // VCP code, maximum high byte, maximum
constexpr int kShownItems = 39;     // items 0 to 38; the last column of the record is not shown
constexpr int kGrids = 3;
constexpr int kItemsPerGrid = 13;
constexpr int kGridX = 2;
constexpr int kGridTop = 4;
constexpr int kGridPitch = 7;       // rows from one grid's top line to the next one's
constexpr int kGridRight = 76;
// Equal to the pitch, so the grids touch without overlapping: their tops are at 4, 11 and 18, and
// the last ends at row 24. The saved rectangle below must cover that whole area, so it changes
// together with these numbers.
constexpr int kGridHeight = 7;
constexpr int kHeaderRow = 1;       // rows below a grid's top line
constexpr int kFirstDataRow = 3;
constexpr int kLabelX = 3;
constexpr int kFirstValueX = 13;
constexpr int kValuePitch = 5;
constexpr int kQuestionX = 22, kQuestionY = 19;

// The saved rectangle (2,4)-(76,24), 1-based.
constexpr int kSaveLeft = 3, kSaveTop = 5, kSaveRight = 77, kSaveBottom = 25;

// One label column and thirteen item columns. A width of 4 plus a dividing line makes the pitch of
// 5 in `kValuePitch`, so the two must change together.
constexpr int kColumns = 14;
constexpr std::array<std::int16_t, kColumns> kXArray = {8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int kBands = 2;
constexpr std::array<std::int16_t, kBands> kYArray = {1, 3};

constexpr std::array<const char*, kRows> kRowLabels = {" VCP ", " MAXMSB ", " MAXLSB "};
// Only the first item of the third grid, number 26, has a name. The twelve cells after it have
// blank heads but still show values and can be edited.
constexpr std::array<std::array<const char*, kItemsPerGrid>, kGrids> kItemLabels = {{
    {" HP", " HS", " VP", " VS", "PCC", "TRA", "PBL", "KBL", "TOP", "BOT", "HMO", "VMO", "CON"},
    {"BRT", "ABL", "R_D", "G_D", "B_D", "SCO", "R_B", "G_B", "B_B", "SBR", "G2 ", "TIL", "HV "},
    {"HSp", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " "},
}};
constexpr char kCornerLabel[] = "    ";

constexpr int kMaxCurX = kItemsPerGrid;       // CURX runs 1..13
constexpr int kMaxCurY = kGrids * kRows - 1;  // CURY runs 0..8

using Table = std::array<std::array<std::int16_t, kShownItems>, kRows>;

int grid_top(int grid) { return kGridTop + kGridPitch * grid; }

int value_x(int column) { return kFirstValueX + kValuePitch * column; }
int value_y(int grid, int row) { return grid_top(grid) + kFirstDataRow + row; }

void draw_grid(int grid) {
    const int top = grid_top(grid);
    clear_area(kGridX, top, kGridRight, top + kGridHeight - 1, kGridBackground);
    Text_Tag(kGridX, top, kColumns, kBands, kXArray.data(), kYArray.data());
}

void draw_labels(int grid) {
    set_attr(kLabelAttr);
    const int header = grid_top(grid) + kHeaderRow;
    GotoXY(kGridX + column_offset(0, kXArray.data()), header);
    put_text(kCornerLabel);
    for (int c = 0; c < kItemsPerGrid; ++c) {
        GotoXY(kGridX + column_offset(c + 1, kXArray.data()), header);
        put_text(kItemLabels[static_cast<std::size_t>(grid)][static_cast<std::size_t>(c)]);
    }
    for (int r = 0; r < kRows; ++r) {
        GotoXY(kLabelX, value_y(grid, r));
        put_text(kRowLabels[static_cast<std::size_t>(r)]);
    }
}

// The item number is split into grid and column: item 15 is 15 / 13 = grid 1 and 15 % 13 = column
// 2, so its first value lands at x 23, y 14.
void draw_values(const Table& data) {
    set_attr(kValueAttr);
    for (int r = 0; r < kRows; ++r)
        for (int n = 0; n < kShownItems; ++n)
            put_hex_byte(value_x(n % kItemsPerGrid), value_y(n / kItemsPerGrid, r),
                         data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)]);
}
}  // namespace

// Edits a working copy, so nothing reaches FDATA until F10; Esc leaves it unchanged after a
// confirmed question. Both ways out return 1, so the result does not tell whether anything was
// saved.
int adj_info() {
    Table data{};
    for (int r = 0; r < kRows; ++r)
        for (int n = 0; n < kShownItems; ++n)
            data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)] =
                FDATA.ADJ_Data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)];

    // Must come before the first drawing call, so that the final restore brings back what was on
    // the screen.
    SaveBuffer saved;
    save(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, saved);
    // Every grid first, so that all their lines keep the foreground current on entry.
    for (int g = 0; g < kGrids; ++g) draw_grid(g);
    for (int g = 0; g < kGrids; ++g) draw_labels(g);
    draw_values(data);

    int cur_x = 1;
    int cur_y = 0;
    for (;;) {
        // The cursor row counts through all three grids: 7 is grid 2, row 1. With `cur_x` at 1,
        // which counts from one, that selects `data[1][26]`.
        const int grid = cur_y / kRows;
        const int row = cur_y % kRows;
        const int x = value_x(cur_x - 1);
        const int y = value_y(grid, row);
        change_attr(x, y, kCellWidth, kCursorMark);
        const KeyCode key = read_keycode();
        // The mark is removed before the key is handled, while x and y still name the marked cell;
        // after a move it would stay behind.
        change_attr(x, y, kCellWidth, kCursorUnmark);

        if (key == keys::kUp) {
            if (cur_y > 0) --cur_y;
        } else if (key == keys::kDown) {
            if (cur_y < kMaxCurY) ++cur_y;
        } else if (key == keys::kLeft) {
            // Left and right wrap within the row, while up and down stop at the ends.
            cur_x = cur_x == 1 ? kMaxCurX : cur_x - 1;
        } else if (key == keys::kRight) {
            cur_x = cur_x == kMaxCurX ? 1 : cur_x + 1;
        } else if (key == keys::kEnter) {
            edit_cell(x, y,
                      data[static_cast<std::size_t>(row)][static_cast<std::size_t>(kItemsPerGrid * grid + cur_x - 1)]);
        } else if (key == keys::kF10) {
            // The copy goes back before `data_save_auto` is called. Each value is cut to its low
            // eight bits, and the record's last column is left as it was.
            for (int r = 0; r < kRows; ++r)
                for (int n = 0; n < kShownItems; ++n)
                    FDATA.ADJ_Data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)] =
                        static_cast<std::uint8_t>(data[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)]);
            data_save_auto();
            break;
        } else if (key == keys::kEsc) {
            // Any answer but yes stays in the loop with the edits kept.
            if (yes_no(kQuestionX, kQuestionY, kDiscardQuestion) == kYes) break;
        }
    }

    restore(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, saved);
    return 1;
}
