#pragma once
// EDID write and verify, EEPROM read-outs.
int qz4_edid();
int qz4_eeprom1();
int qz4_eeprom2();
