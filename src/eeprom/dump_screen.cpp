#include "eeprom/dump_screen.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace {
constexpr std::uint64_t kRefreshIntervalUs = 2000;
bool g_shown_once = false;
std::uint64_t g_last_refresh_us = 0;
}  // namespace

void show_progress() {
    const std::uint64_t now = now_us();
    if (g_shown_once && now - g_last_refresh_us < kRefreshIntervalUs) return;
    g_shown_once = true;
    g_last_refresh_us = now;
    display_refresh();
}

void wait_any_key() {
    if (read_char() == 0) read_char();
}
