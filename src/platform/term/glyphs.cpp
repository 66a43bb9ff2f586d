#include "platform/term/glyphs.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t kFirstHigh = 0x80;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

// One entry per byte from 0x80 up: ASCII stand-in, line-drawing letter (0: none).
struct HighGlyph {
    char ascii;
    char acs;
};

// clang-format off
constexpr std::array<HighGlyph, 128> kHigh = {{
    // 0x80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    {'C', 0}, {'u', 0}, {'e', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'c', 0},
    {'e', 0}, {'e', 0}, {'e', 0}, {'i', 0}, {'i', 0}, {'i', 0}, {'A', 0}, {'A', 0},
    // 0x90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    {'E', 0}, {'e', 0}, {'E', 0}, {'o', 0}, {'o', 0}, {'o', 0}, {'u', 0}, {'u', 0},
    {'y', 0}, {'O', 0}, {'U', 0}, {'c', 0}, {'L', '}'}, {'Y', 0}, {'P', 0}, {'f', 0},
    // 0xA0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    {'a', 0}, {'i', 0}, {'o', 0}, {'u', 0}, {'n', 0}, {'N', 0}, {'a', 0}, {'o', 0},
    {'?', 0}, {'-', 0}, {'-', 0}, {'%', 0}, {'%', 0}, {'!', 0}, {'<', 0}, {'>', 0},
    // 0xB0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    {'.', 'a'}, {':', 'a'}, {'#', 'a'}, {'|', 'x'}, {'+', 'u'}, {'+', 'u'}, {'+', 'u'}, {'+', 'k'},
    {'+', 'k'}, {'+', 'u'}, {'|', 'x'}, {'+', 'k'}, {'+', 'j'}, {'+', 'j'}, {'+', 'j'}, {'+', 'k'},
    // 0xC0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    {'+', 'm'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'-', 'q'}, {'+', 'n'}, {'+', 't'}, {'+', 't'},
    {'+', 'm'}, {'+', 'l'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'=', 'q'}, {'+', 'n'}, {'+', 'v'},
    // 0xD0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    {'+', 'v'}, {'+', 'w'}, {'+', 'w'}, {'+', 'm'}, {'+', 'm'}, {'+', 'l'}, {'+', 'l'}, {'+', 'n'},
    {'+', 'n'}, {'+', 'j'}, {'+', 'l'}, {'#', '0'}, {'#', '0'}, {'#', '0'}, {'#', '0'}, {'#', '0'},
    // 0xE0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    {'a', 0}, {'B', 0}, {'G', 0}, {'p', '{'}, {'S', 0}, {'s', 0}, {'u', 0}, {'t', 0},
    {'F', 0}, {'O', 0}, {'O', 0}, {'d', 0}, {'8', 0}, {'f', 0}, {'e', 0}, {'n', 0},
    // 0xF0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
    {'=', 0}, {'+', 'g'}, {'>', 'z'}, {'<', 'y'}, {'(', 0}, {')', 0}, {'/', 0}, {'~', 0},
    {'o', 'f'}, {'.', '~'}, {'.', '~'}, {'v', 0}, {'n', 0}, {'2', 0}, {'#', '~'}, {' ', 0},
}};

// 0x00-0x1F: the PC's pictographs. The arrows and triangles have line-drawing arrows.
constexpr std::array<HighGlyph, 32> kLow = {{
    {' ', 0}, {'o', 0}, {'o', 0}, {'v', 0}, {'*', '`'}, {'*', 0}, {'*', 0}, {'.', '~'},
    {'#', 0}, {'o', 0}, {'#', 0}, {'o', 0}, {'o', 0}, {'d', 0}, {'d', 0}, {'*', 0},
    {'>', '+'}, {'<', ','}, {'|', 0}, {'!', 0}, {'P', 0}, {'S', 0}, {'_', 0}, {'|', 0},
    {'^', '-'}, {'v', '.'}, {'>', '+'}, {'<', ','}, {'L', 0}, {'-', 0}, {'^', '-'}, {'v', '.'},
}};
// clang-format on

bool names_utf8(std::string_view name) {
    std::string lower;
    for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

GlyphSet glyph_set_for(bool ascii_switch, const char* locale_name, bool locale_is_utf8) {
    if (ascii_switch) return GlyphSet::Ascii;
    if (locale_is_utf8) return GlyphSet::Unicode;
    const std::string_view name = locale_name == nullptr ? "" : locale_name;
    if (name.empty() || name == "C" || name == "POSIX" || names_utf8(name)) return GlyphSet::Unicode;
    return GlyphSet::LineDrawing;
}

char line_drawing_letter(std::uint8_t byte) {
    if (byte >= kFirstHigh) return kHigh[byte - kFirstHigh].acs;
    if (byte < kFirstPrintable) return kLow[byte].acs;
    return 0;
}

char ascii_glyph(std::uint8_t byte) {
    if (byte >= kFirstHigh) return kHigh[byte - kFirstHigh].ascii;
    if (byte < kFirstPrintable) return kLow[byte].ascii;
    if (byte == kDelete) return '^';  // the house
    return static_cast<char>(byte);
}
