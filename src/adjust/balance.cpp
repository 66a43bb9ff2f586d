/*
 * Runs two adjustment screens through one shared routine; each passes its own layout and the same
 * finishing step, which sends a confirm code, pauses, then stores and saves.
 */
#include "adjust/adjust.h"
#include "adjust/procedure.h"
#include "adjust/state.h"
#include "bus/frames.h"
#include "model/files.h"
#include "platform/os/clock.h"

namespace {
constexpr unsigned kConfirmWaitMs = 150;

constexpr AdjScreen kBalance{kBalanceScreen, 6, 77, 20, "<< GEOMETRIC BALANCE ADJUSTMENT >>", 35,
                             SendRule::BeforeKey};
constexpr AdjScreen kPwm{kPwmScreen, 24, 77, 14, "<< CONTROL MCU PWM >>", 41, SendRule::BeforeKey};

void confirm_and_store(const AdjScreen& screen) {
    set_vcp(kAdjustConfirmCode, 0);
    // Blocks for 150 ms after the send, before anything is stored.
    delay_ms(kConfirmWaitMs);
    // Must come before the save, which would otherwise miss this screen's values.
    store_screen_values(screen);
    data_save_auto();
}
}  // namespace

void balance1_adj() {
    run_adjust_screen(kBalance, [] { confirm_and_store(kBalance); });
}

void balance2_adj() {
    run_adjust_screen(kPwm, [] { confirm_and_store(kPwm); });
}
