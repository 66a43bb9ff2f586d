/*
 * Draws one adjustment item in text cells, title, bar and number in that order, with badisp
 * reading value, limit and refusal mark from shared state and bar_fill_eighths turning the first
 * two into the bar's length.
 */
#include "adjust/bars.h"

#include "adjust/state.h"
#include "model/sfd.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace {
constexpr int kEighthsPerCell = 8;
constexpr int kFullEighths = kBarCells * kEighthsPerCell;  // 240

bool item_in_range(int item) { return item >= 0 && item < kAdjSlots; }
}  // namespace

int bar_fill_eighths(int value, int limit) {
    if (limit <= 0 || value <= 0) return 0;
    if (value >= limit) return kFullEighths;
    return value * kFullEighths / limit;
}

void badisp(int item_no, int vpxl, int vpyt, int vpxr, int vpcf) {
    if (!item_in_range(item_no)) return;
    const auto item = static_cast<std::size_t>(item_no);

    set_attr(kItemTitleAttr);
    GotoXY(vpxr + kTitleOffset, vpyt - 1);
    if (adjtitle[item] != nullptr) put_text(adjtitle[item]);

    set_attr(static_cast<std::uint8_t>(vpcf));
    GotoXY(vpxr, vpyt);
    // Value 33 of limit 100 gives 79 eighths: nine full cells, a part cell for the remaining 7,
    // then 20 empty ones.
    int fill = bar_fill_eighths(adjdat[item], FDATA.ADJ_Data[2][item]);
    int cells = 0;
    for (; fill >= kEighthsPerCell; fill -= kEighthsPerCell, ++cells) put_char(kBarFull);
    if (fill > 0) {
        put_char(kBarPart);
        ++cells;
    }
    for (; cells < kBarCells; ++cells) put_char(kBarEmpty);

    GotoXY(vpxl, vpyt);
    // The number comes last so this attribute colours it alone.
    if (adjrefused[item]) set_attr(kValueRefusedAttr);
    put_format("%3d", adjdat[item]);
}

void bamove(int item_no, int vpxl, int vpyt, int vpxr, int vpcf) { badisp(item_no, vpxl, vpyt, vpxr, vpcf); }
