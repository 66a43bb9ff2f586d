/*
 * Bodies that draw and edit nothing: Iedit reports a cancel, both table editors 1.
 */
#include "editors/editors.h"
void Text_Tag(int, int, int, int, const std::int16_t*, const std::int16_t*) {}
void change_attr(int, int, int, std::uint8_t) {}
std::uint8_t Iedit(int, int, std::int16_t*, int, int) { return 0xFF; }
int adj_info() { return 1; }
int edid_info() { return 1; }
