/*
 * Every command has the void() signature that the dispatch table stores.
 */
#pragma once
// One-shot service commands.
void adj_start();
void adj_exit();
void degauss_adj();
void InitElapsedTime();
void eeprom_clr();
void self_ras();
void init_eep();
