/*
 * Gives the adjustment screens empty bodies that return at once.
 */
#include "adjust/adjust.h"
void fos_adj() {}
void balance1_adj() {}
void balance2_adj() {}
void drive_adj() {}
void bias_adj() {}
void luminance_adj() {}
