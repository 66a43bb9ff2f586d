/*
 * Refreshes the display and waits out one whole key press.
 */
#include "eeprom/dump_screen.h"

#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"

void show_progress() { display_progress(); }

void wait_any_key() {
    if (read_char() == 0) read_char();
}
