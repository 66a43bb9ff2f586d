/*
 * Paints the title bar and the two boxes of the main screen, and redraws the edges where the boxes
 * meet. The boxes and the shading draw in the current colours, set first and left set; the edge
 * repairs and the model name pass an attribute with each cell. A repair leaves the corners alone.
 */
#include "shell/screen/main_frame.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc/box_glyphs.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace {
using cp437::kDoubleH;

constexpr std::uint8_t kAttrShade = 0x71;
constexpr std::uint8_t kAttrTitle = 0x75;
constexpr std::uint8_t kShadeDark = 0xB2, kShadeMedium = 0xB1, kShadeLight = 0xB0;
constexpr const char* kTitle = "<< IIC ADJUSTMENT  PROGRAM :              >>";
constexpr int kNameCol = 45;
constexpr int kNameWidth = 12;

void shade_run(std::uint8_t ch, int n) {
    for (int i = 0; i < n; ++i) put_char(ch);
}

void mend_edge(int left, int right, int row, std::uint8_t attribute) {
    for (int x = left + 1; x < right; ++x) put_cell(x, row, kDoubleH, attribute);
}
}  // namespace

// Shade and title cells, 17 + 44 + 18, fill columns 0-78 like the boxes below, and the title's
// colon falls on column 44, just before the name.
void draw_title_bar(std::string_view name) {
    set_attr(kAttrShade);
    GotoXY(0, 0);
    shade_run(kShadeDark, 6);
    shade_run(kShadeMedium, 6);
    shade_run(kShadeLight, 5);
    set_attr(kAttrTitle);
    put_text(kTitle);
    set_attr(kAttrShade);
    shade_run(kShadeLight, 5);
    shade_run(kShadeMedium, 6);
    shade_run(kShadeDark, 7);

    // The name goes into the cells as bytes: a name read from a file never rings the bell.
    int x = kNameCol;
    // A five-letter name gets 7 blanks and fills columns 52-56; one of 12 letters or more gets
    // none and starts at 45.
    for (int i = static_cast<int>(name.size()); i < kNameWidth; ++i) put_cell(x++, 0, ' ', kAttrTitle);
    for (char c : name) {
        if (x >= screen_geom::kCols) break;
        put_cell(x++, 0, static_cast<std::uint8_t>(c), kAttrTitle);
    }
    set_attr(kAttrTitle);
    // A name that reaches the last column leaves x one past it, so the cursor is held on the row.
    GotoXY(std::min(x, screen_geom::kCols - 1), 0);
}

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
