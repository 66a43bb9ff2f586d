/*
 * Converts between text and numbers: parsing strips an optional prefix and then checks the whole
 * text and its range, and formatting builds two digits a byte.
 */
#include "platform/os/number_text.h"

#include <array>

#include <charconv>

namespace {

bool strip_hex_prefix(std::string_view& text) {
    // A bare "0x" keeps its prefix and then fails to parse at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return true;
    }
    return false;
}

bool parse_in(std::string_view text, int base, long lo, long hi, long& out) {
    if (text.empty()) return false;
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end check refuses trailing characters, as in "12a", and out stays unchanged on failure.
    if (ec != std::errc{} || end != text.data() + text.size() || value < lo || value > hi) return false;
    out = value;
    return true;
}

}  // namespace

bool parse_number(std::string_view text, long lo, long hi, long& out) {
    const int base = strip_hex_prefix(text) ? 16 : 10;
    return parse_in(text, base, lo, hi, out);
}

bool parse_hex(std::string_view text, long lo, long hi, long& out) {
    strip_hex_prefix(text);
    // The length is checked after the prefix is gone, so "0x80" passes and "080" does not.
    return text.size() <= 2 && parse_in(text, 16, lo, hi, out);
}

std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters) {
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string hex2(unsigned byte) {
    const std::array<std::uint8_t, 1> one{static_cast<std::uint8_t>(byte & 0xFFu)};
    return hex_text(one);
}
