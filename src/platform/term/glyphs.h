#pragma once
// What the terminal can show of the screen's code page 437 bytes. A UTF-8 terminal shows
// every glyph. Elsewhere (a Latin-1 serial terminal, PuTTY set to another charset) box lines
// and shade blocks are drawn with the terminal's own line-drawing set, the other glyphs in
// the locale's charset where it has them, and anything left as a close ASCII character.
// The plain ASCII set (--ascii) uses nothing but printable ASCII.
#include <cstdint>

enum class GlyphSet { Unicode, LineDrawing, Ascii };

// The glyph set for the user's locale (its name as LC_ALL, LC_CTYPE or LANG give it, empty
// when none is set) and the --ascii switch. No locale, C or POSIX keeps UTF-8: a UTF-8
// terminal emulator with LANG=C is the common case.
GlyphSet glyph_set_for(bool ascii_switch, const char* locale_name, bool locale_is_utf8);

// The line-drawing character for a byte as the terminfo acsc string names it ('x' the
// vertical line, 'l' the upper-left corner, 'a' the checker board...), or 0 where the set
// has none. Double lines become single ones: the set has no others.
char line_drawing_letter(std::uint8_t byte);

// A printable ASCII character that stands for the byte: '+', '-', '|' and '=' for box
// lines, '#', ':' and '.' for the blocks and shades, the base letter for an accented one.
char ascii_glyph(std::uint8_t byte);
