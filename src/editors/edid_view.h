#pragma once
// What EDID INFO shows of the bytes' meaning: the decoded block over the grid, a page at a
// time, and the name of the field under the cursor on the grid's bottom line.
#include <cstddef>
#include <vector>

#include "edid/block.h"
#include "platform/pc/screen.h"

namespace edid_view {

// A rectangle of screen cells, 0-based corners, inclusive.
struct Area {
    int left, top, right, bottom;
};

// Shows the decoded block and its problems (problems first) in `area`, which it covers, and
// pages with PgUp/PgDn or the arrows until Esc or F2; then puts back what `area` held.
void show_decoded(const edid::Block& block, Area area);

// The field name on one row between two columns: `capture` keeps the row as drawn (the
// grid's bottom line), `show` writes the field of a byte over it, `capture`d cells around.
class FieldLabel {
public:
    FieldLabel(int left, int right, int row) : left_(left), right_(right), row_(row) {}
    void capture();
    void show(const edid::Block& block, std::size_t offset);

private:
    int left_, right_, row_;
    std::vector<Cell> line_;
};

}  // namespace edid_view
