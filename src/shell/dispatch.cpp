// What each pull-down choice runs. Hotkey strings longer than their menus return positions
// past the last item; those rows show their help lines (if any) and run nothing.
#include "shell/dispatch.h"

#include <array>
#include <cstdint>

#include "adjust/adjust.h"
#include "editors/editors.h"
#include "eeprom/eeprom.h"
#include "model/select.h"
#include "service/service.h"
#include "shell/exit_dialog.h"
#include "shell/help.h"

namespace {

constexpr std::int16_t kNoHelp = 0;
constexpr int kMaxHelps = 2;
constexpr int kMaxRows = 7;  // the EDIT menu's hotkeys reach position 7
constexpr int kBarItems = 6;

struct Choice {
    std::array<std::int16_t, kMaxHelps> help{kNoHelp, kNoHelp};  // shown in order
    void (*command)() = nullptr;
};

using ChoiceRow = std::array<Choice, kMaxRows>;

constexpr std::array<ChoiceRow, kBarItems> kChoices{{
    // DIST. ADJ
    {{{{2}, fos_adj}, {{1}, balance1_adj}, {{1}, balance2_adj}, {}}},
    // COLOR ADJ
    {{{{2}, drive_adj}, {{1}, bias_adj}, {{1}, luminance_adj}, {}}},
    // COMMAND
    {{{{3}, adj_start}, {{3}, adj_exit}, {{3}, self_ras}, {{1}, degauss_adj}, {{1}, InitElapsedTime}}},
    // EDIT
    {{{{3, 13}, [] { change_model(); }},
      {{3, 14}, [] { edid_info(); }},
      {{3, 7}, [] { adj_info(); }},
      {{3}}, {{3}}, {{3}}, {{3}}}},
    // EEPROM
    {{{{4, 3}, eeprom_clr},
      {{4, 3}, [] { qz4_edid(); }},
      {{4, 3}, [] { qz4_eeprom1(); }},
      {{4, 3}, [] { qz4_eeprom2(); }},
      {{4, 3}, init_eep}}},
    // QUIT
    {{{{9}, exit_main}}},
}};

}  // namespace

void dispatch(int bar, int item) {
    if (bar < 0 || bar >= kBarItems || item < 0 || item >= kMaxRows) return;
    const Choice& choice = kChoices[static_cast<std::size_t>(bar)][static_cast<std::size_t>(item)];
    for (std::int16_t h : choice.help)
        if (h != kNoHelp) gethelp(h);
    if (choice.command != nullptr) choice.command();
}
