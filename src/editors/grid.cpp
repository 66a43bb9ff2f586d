/*
 * Draws a ruled table from inner column widths and band heights, one character at a time at the
 * console cursor. Text_Tag draws the top edge, the bands and the bottom edge in that order, which
 * matters: Text_Mline closes each band with a crossed rule, and Text_Eline then draws over the
 * last of these. Bars and right ends are placed through column_offset, so they meet the joints
 * that rule writes in sequence.
 */
#include "editors/editors.h"

#include "platform/pc/box_glyphs.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace {
using cp437::kSingleH, cp437::kSingleV, cp437::kSingleTL, cp437::kSingleTR, cp437::kSingleBL, cp437::kSingleBR;
using cp437::kTeeLeft, cp437::kTeeRight, cp437::kTeeTop, cp437::kTeeBottom, cp437::kCross;

// Screen column of column boundary k.
int boundary_x(int x, int k, const std::int16_t* xarray) { return x + column_offset(k, xarray) - 1; }

// Screen row of band boundary k.
int boundary_y(int y, int k, const std::int16_t* yarray) {
    int row = y;
    // The extra 1 is the rule's own row: with heights 1 and 1, boundary 2 lies at y + 4.
    for (int i = 0; i < k; ++i) row += yarray[i] + 1;
    return row;
}

// One horizontal rule at row `row`: the left end, then for each column its width of
// horizontal line and an inner joint, then the right end over the last joint.
void rule(int x, int row, int xnum, const std::int16_t* xarray, std::uint8_t left, std::uint8_t joint,
          std::uint8_t right) {
    GotoXY(x, row);
    put_char(left);
    for (int k = 0; k < xnum; ++k) {
        for (int i = 0; i < xarray[k]; ++i) put_char(kSingleH);
        put_char(joint);
    }
    GotoXY(boundary_x(x, xnum, xarray), row);
    put_char(right);
}
}  // namespace

int column_offset(int k, const std::int16_t* xarray) {
    int offset = 1;
    // For widths 4 and 3, column 2 starts at 1 + 5 + 4 = 10.
    for (int i = 0; i < k; ++i) offset += xarray[i] + 1;
    return offset;
}

void Text_Fline(int x, int y, int xnum, const std::int16_t* xarray) {
    rule(x, y, xnum, xarray, kSingleTL, kTeeTop, kSingleTR);
}

void Text_Mline(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray) {
    for (int band = 0; band < ynum; ++band) {
        const int top = boundary_y(y, band, yarray);
        // Row 0 of a band is the rule above it, so the bars start one row lower.
        for (int r = 1; r <= yarray[band]; ++r) {
            // Runs to xnum inclusive, as xnum columns have xnum + 1 bars.
            for (int k = 0; k <= xnum; ++k) {
                GotoXY(boundary_x(x, k, xarray), top + r);
                put_char(kSingleV);
            }
        }
        rule(x, boundary_y(y, band + 1, yarray), xnum, xarray, kTeeLeft, kCross, kTeeRight);
    }
}

void Text_Eline(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray) {
    rule(x, boundary_y(y, ynum, yarray), xnum, xarray, kSingleBL, kTeeBottom, kSingleBR);
}

void Text_Tag(int x, int y, int xnum, int ynum, const std::int16_t* xarray, const std::int16_t* yarray) {
    Text_Fline(x, y, xnum, xarray);
    Text_Mline(x, y, xnum, ynum, xarray, yarray);
    Text_Eline(x, y, xnum, ynum, xarray, yarray);
}
