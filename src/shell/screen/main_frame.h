#pragma once
// The fixed parts of the main screen: the title bar (row 0), the work area (rows 4-21), on
// which every command draws, and the help box (rows 22-24), which shows the help line. A
// screen that clears over the shared edges of the last two puts those edges back.
#include <cstddef>
#include <string_view>

#include "platform/pc/pc_colours.h"

namespace main_frame {
inline constexpr int kWorkLeft = 0, kWorkTop = 4, kWorkRight = 78, kWorkBottom = 21;
inline constexpr int kWorkForeground = pc::kBlue, kWorkBackground = pc::kLightGrey;
inline constexpr int kHelpLeft = 0, kHelpTop = 22, kHelpRight = 78, kHelpBottom = 24;
inline constexpr int kHelpForeground = pc::kLightCyan, kHelpBackground = pc::kBlue;
// The help strip inside the help box, where the help line (and a silent bus's notice) goes:
// row 23, columns 2-77.
inline constexpr int kHelpStripRow = 23, kHelpStripLeft = 2, kHelpStripRight = 77;
inline constexpr std::size_t kHelpStripWidth = kHelpStripRight - kHelpStripLeft + 1;
}  // namespace main_frame

// Row 0: the shaded title and the model name, right-aligned in 12 columns at (45,0). A longer
// name runs on to the right; what an earlier, longer name left there is redrawn.
void draw_title_bar(std::string_view model_name);

void draw_work_area();  // the work area's box, cleared inside
void draw_help_box();   // the help box, cleared inside

// The work area's bottom edge (row 21) and the help box's top edge (row 22), between their
// corners, as the boxes drew them.
void mend_work_area_bottom();
void mend_help_box_top();
