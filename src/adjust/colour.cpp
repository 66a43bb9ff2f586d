/*
 * Runs the drive, bias and luminance screens, which share run_adjust_screen and differ in their
 * AdjScreen data and commit function. Drive and bias first ask for a colour number and keep it in
 * colour_no, which their commits send when Enter is pressed. Each commit copies the working values
 * into FDATA before it calls data_save_auto.
 */
#include <cstdint>

#include "adjust/adjust.h"
#include "adjust/procedure.h"
#include "adjust/state.h"
#include "bus/frames.h"
#include "model/files.h"
#include "platform/os/clock.h"
#include "shell/screen/dialogs.h"

namespace {
constexpr std::int8_t kPromptX = 30, kPromptY = 18;
constexpr std::int16_t kFirstColour = 1;
constexpr const char* kDrivePrompt = "Color NO. for Adjust (1 or 2..) :";
constexpr const char* kBiasPrompt = "Color NO. for Adjust (1 or 2) :";

constexpr unsigned kDriveSettleMs = 200;   // after the drive screen's save
constexpr unsigned kColourSettleMs = 250;  // after the colour number, and after luminance's confirm
constexpr unsigned kConfirmWaitMs = 150;

constexpr AdjScreen kDrive{kDriveScreen, 15, 77, 16, "<< DRIVE ADJUSTMENT >>", 43, SendRule::AfterValueKey};
constexpr AdjScreen kBias{kBiasScreen, 19, 77, 18, "<< BIAS ADJUSTMENT >>", 43, SendRule::AfterValueKey};
constexpr AdjScreen kLuminance{kLuminanceScreen, 12, 77, 14, "<< LUMINANCE ADJUSTMENT >>", 43,
                               SendRule::AfterValueKey};

// A VCP value is one byte, so a colour number of 300 goes out as 44.
std::uint8_t colour_byte() { return static_cast<std::uint8_t>(colour_no & 0xFF); }

// Drive sends the colour number but no kAdjustConfirmCode frame, and its only pause comes after
// the save.
void commit_drive() {
    set_vcp(kColourNumberCode, colour_byte());
    store_screen_values(kDrive);
    data_save_auto();
    delay_ms(kDriveSettleMs);
}

// The colour number goes out before the confirm, with a pause after each frame.
void commit_bias() {
    set_vcp(kColourNumberCode, colour_byte());
    delay_ms(kColourSettleMs);
    set_vcp(kAdjustConfirmCode, 0);
    delay_ms(kConfirmWaitMs);
    store_screen_values(kBias);
    data_save_auto();
}

// Luminance has no colour prompt, so its commit sends the confirm frame alone.
void commit_luminance() {
    set_vcp(kAdjustConfirmCode, 0);
    delay_ms(kColourSettleMs);
    store_screen_values(kLuminance);
    data_save_auto();
}
}  // namespace

void drive_adj() {
    colour_no = user_input(kPromptX, kPromptY, kFirstColour, kDrivePrompt);
    run_adjust_screen(kDrive, commit_drive);
}

void bias_adj() {
    colour_no = user_input(kPromptX, kPromptY, kFirstColour, kBiasPrompt);
    run_adjust_screen(kBias, commit_bias);
}

void luminance_adj() { run_adjust_screen(kLuminance, commit_luminance); }
