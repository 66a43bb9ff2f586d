/*
 * Runs the geometry screen for a display mode the user picks. fos_adj asks for the mode, turns
 * away one that is not marked working, and otherwise hands control to run_adjust_screen, which
 * calls commit_geometry on Enter. Only mode 1 writes its values into FDATA; the other modes still
 * get the confirm frame and the data_save_auto call.
 */
#include <cstdint>

#include "adjust/adjust.h"
#include "adjust/procedure.h"
#include "adjust/state.h"
#include "bus/frames.h"
#include "model/files.h"
#include "model/sfd.h"
#include "platform/os/clock.h"
#include "shell/screen/dialogs.h"

namespace {
constexpr std::int8_t kPromptX = 30, kPromptY = 18;
constexpr const char* kModePrompt = "Input Mode NO. for Adjust :";
constexpr std::int8_t kMessageX = 10, kMessageY = 15;
constexpr const char* kModeNotWorking = " This mode is not working. Please check Mode Info. ";
constexpr unsigned kRefusalWaitMs = 1000;  // after the message's own second
constexpr unsigned kConfirmWaitMs = 150;
constexpr int kReferenceMode = 1;          // the only mode whose values the record keeps

constexpr AdjScreen kGeometry{kGeometryScreen, 0, 76, 20, "<< FOS  ADJUSTMENT >>", 43, SendRule::BeforeKey};

// A mode number the table has no entry for is refused like a mode marked not working.
bool mode_working(int mode) {
    // Modes count from 1 and the table from 0, so mode 1 reads entry 0; the range tests come first
    // to keep the index inside MData.
    return mode >= 1 && mode <= kModeCount && FDATA.MData[static_cast<std::size_t>(mode - 1)].Work != 0;
}

void commit_geometry() {
    if (mode_no == kReferenceMode) {
        for (int i = 0; i < kGeometryItems; ++i) {
            const auto item = static_cast<std::size_t>(i);
            // The loop index serves as item number because this screen's first item is 0.
            FDATA.Cal_Mnt[0][item] = adjdat[item];
            FDATA.SaveADJData[item] = static_cast<std::uint8_t>(adjdat[item] & 0xFF);
        }
    }
    set_vcp(kGeometryConfirmCode, 0);
    delay_ms(kConfirmWaitMs);
    data_save_auto();
}
}  // namespace

void fos_adj() {
    const std::int16_t mode = user_input(kPromptX, kPromptY, static_cast<std::int16_t>(mode_no), kModePrompt);
    // Mode 0 leaves before mode_no is assigned, so the next prompt offers the earlier mode again.
    if (mode == 0) {
        leave_adjust_area();
        return;
    }
    // Set before the check, so a refused mode is also the one offered next time.
    mode_no = mode;
    if (!mode_working(mode_no)) {
        message(kMessageX, kMessageY, kModeNotWorking);
        delay_ms(kRefusalWaitMs);
        leave_adjust_area();
        return;
    }
    run_adjust_screen(kGeometry, commit_geometry);
}
