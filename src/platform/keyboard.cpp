/*
 * Reads keys from an installed source, whole or as characters, with one pending half shared by
 * both ways of reading. A blocking read refreshes the display first, and ends the program if there
 * is no source.
 */
#include "platform/keyboard.h"

#include "platform/display.h"
#include "platform/exit.h"

namespace {
KeySource* g_source = nullptr;
int g_pending_scan = -1;  // second half of an extended key taken by the character read

KeyCode take_blocking() {
    display_refresh();
    if (g_source == nullptr) exit_program(1);
    while (!g_source->wait_key(-1)) {
    }
    return g_source->take_key();
}
}  // namespace

void set_key_source(KeySource* source) { g_source = source; }

void keyboard_reset() { g_pending_scan = -1; }

bool key_waiting() {
    if (g_pending_scan >= 0) return true;
    return g_source != nullptr && g_source->wait_key(0);
}

KeyCode read_keycode() {
    if (g_pending_scan >= 0) {
        KeyCode k = static_cast<KeyCode>(g_pending_scan << 8);
        g_pending_scan = -1;
        return k;
    }
    return take_blocking();
}

int read_char() {
    if (g_pending_scan >= 0) {
        int scan = g_pending_scan;
        g_pending_scan = -1;
        return scan;
    }
    KeyCode k = take_blocking();
    int ch = k & 0xFF;
    // A zero low byte marks an extended key: 0x4800 returns 0 now and 0x48 on the next call, while
    // read_keycode() would rebuild 0x4800.
    if (ch == 0) g_pending_scan = (k >> 8) & 0xFF;
    return ch;
}
