/*
 * Makes byte strings storable as text and restores them, a leading marker byte telling the coded
 * form from the plain one. encode_text asks valid_utf8 whether a value can stay as it is and
 * otherwise writes hex digits; decode_text goes by the first byte and the digits alone. The JSON
 * pair walks a document in place through each_string, using the same two functions.
 */
#include "records/text_codec.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace records {

namespace {

constexpr char kMarker = '\x01';
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Takes lower case only, as encode_text writes it; -1 makes decode_text hand back the stored text
// whole.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte no sequence starts with.
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t n = sequence_length(lead);
        if (n == 0 || i + n > text.size()) return false;
        // The mask drops the length bits, leaving 0x1F, 0x0F or 0x07 for n = 2, 3 or 4: C3 A9
        // gives 3, then (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = n == 1 ? lead : lead & (0xFFu >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 gets this far but yields 0, below the 0x800 that three bytes require.
        if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += n;
    }
    return true;
}

std::string encode_text(std::string_view text) {
    // Text that already starts with the marker is coded too, or decode_text would read it as hex:
    // a lone 0x01 becomes 0x01 and "01".
    const bool plain = valid_utf8(text) && text.find('\0') == std::string_view::npos &&
                       (text.empty() || text.front() != kMarker);
    if (plain) return std::string(text);
    std::string out(1, kMarker);
    out.reserve(1 + 2 * text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would otherwise give a negative index.
        const auto b = static_cast<std::uint8_t>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0x0F];
    }
    return out;
}

std::string decode_text(std::string_view stored) {
    if (stored.empty() || stored.front() != kMarker) return std::string(stored);
    std::string out;
    out.reserve(stored.size() / 2);
    for (std::size_t i = 1; i + 1 < stored.size(); i += 2) {
        const int hi = hex_value(stored[i]);
        const int lo = hex_value(stored[i + 1]);
        if (hi < 0 || lo < 0) return std::string(stored);  // not ours: shown as it is
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

namespace {

template <typename Change>
void each_string(nlohmann::json& j, const Change& change) {
    if (j.is_string()) {
        change(j.get_ref<std::string&>());
    } else if (j.is_structured()) {
        // Iterating an object yields its values, so keys are left untouched.
        for (auto& item : j) each_string(item, change);
    }
}

}  // namespace

void encode_json_strings(nlohmann::json& details) {
    each_string(details, [](std::string& s) {
        if (s.find('\0') != std::string::npos || (!s.empty() && s.front() == kMarker)) s = encode_text(s);
    });
}

void decode_json_strings(nlohmann::json& details) {
    each_string(details, [](std::string& s) {
        if (!s.empty() && s.front() == kMarker) s = decode_text(s);
    });
}

}  // namespace records
