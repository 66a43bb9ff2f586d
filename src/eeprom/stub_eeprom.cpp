/*
 * The three screen entry points return 1 at once, showing nothing.
 */
#include "eeprom/eeprom.h"
int qz4_edid() { return 1; }
int qz4_eeprom1() { return 1; }
int qz4_eeprom2() { return 1; }
