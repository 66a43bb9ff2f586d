#pragma once
// Code page 437 as Unicode: every byte of the cell screen has a printable glyph, so no raw
// control byte ever reaches the terminal; and the way back for typed non-ASCII characters.
#include <cstdint>
#include <optional>

// The glyph shown for a screen byte. 0x00 is a space; 0x01-0x1F and 0x7F are the PC's
// pictographs (smileys, card suits, arrows, the house).
char32_t cp437_to_unicode(std::uint8_t byte);

// The screen byte whose glyph is cp, if code page 437 has one (0x20-0x7E map to themselves).
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);
