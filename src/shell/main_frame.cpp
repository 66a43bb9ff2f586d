/*
 * Draws the two boxes of the main screen and repairs one horizontal edge of each cell by cell,
 * which leaves the contents of the box alone.
 */
#include "shell/main_frame.h"

#include <cstdint>

#include "platform/screen.h"
#include "shell/textscreen.h"

namespace {
constexpr std::uint8_t kDoubleH = 0xCD;

// Both corners are left out: left 0 and right 4 rewrite columns 1 to 3.
void mend_edge(int left, int right, int row, std::uint8_t attribute) {
    for (int x = left + 1; x < right; ++x) put_cell(x, row, kDoubleH, attribute);
}
}  // namespace

void draw_work_area() {
    using namespace main_frame;
    box(kWorkForeground, kWorkBackground, kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
}

void draw_help_box() {
    using namespace main_frame;
    box(kHelpForeground, kHelpBackground, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
}

void mend_work_area_bottom() {
    using namespace main_frame;
    mend_edge(kWorkLeft, kWorkRight, kWorkBottom, pc::attr(kWorkForeground, kWorkBackground));
}

void mend_help_box_top() {
    using namespace main_frame;
    mend_edge(kHelpLeft, kHelpRight, kHelpTop, pc::attr(kHelpForeground, kHelpBackground));
}
