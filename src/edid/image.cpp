#include "edid/image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace edid {
namespace {

constexpr std::size_t kMaxOffsetDigits = 8;

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool all_hex(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_hex); }

void append_pairs(std::string_view token, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i + 1 < token.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(hex_value(token[i]) * 16 + hex_value(token[i + 1])));
}

struct DataLine {
    std::optional<unsigned long> offset;
    std::size_t offset_digits = 0;
    std::vector<std::uint8_t> bytes;
    bool unreadable = false;  // i2cdump's XX: a byte the adapter could not read
};

enum class LineKind { blank, other, data };

// Splits off the next token; `gap` tells whether two or more blanks came before it.
std::string_view next_token(std::string_view& rest, bool& gap) {
    std::size_t skipped = 0;
    while (skipped < rest.size() && is_space(rest[skipped])) ++skipped;
    gap = skipped >= 2;
    rest.remove_prefix(skipped);
    std::size_t n = 0;
    while (n < rest.size() && !is_space(rest[n])) ++n;
    const std::string_view token = rest.substr(0, n);
    rest.remove_prefix(n);
    return token;
}

// An offset token: hex digits (0x allowed) and a colon.
bool offset_token(std::string_view token, DataLine& line) {
    if (token.size() < 2 || token.back() != ':') return false;
    std::string_view digits = token.substr(0, token.size() - 1);
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    if (!all_hex(digits) || digits.size() > kMaxOffsetDigits) return false;
    unsigned long v = 0;
    for (char c : digits) v = v * 16 + static_cast<unsigned long>(hex_value(c));
    line.offset = v;
    line.offset_digits = digits.size();
    return true;
}

LineKind parse_line(std::string_view text, DataLine& line) {
    line = DataLine{};
    std::string_view rest = text;
    bool gap = false;
    std::string_view token = next_token(rest, gap);
    if (token.empty()) return LineKind::blank;
    if (offset_token(token, line)) {
        // After the offset: hex groups up to a wide gap or a word, where a column of
        // characters begins.
        for (token = next_token(rest, gap); !token.empty(); token = next_token(rest, gap)) {
            if (gap && !line.bytes.empty()) break;
            if (token == "XX" || token == "xx") {
                line.unreadable = true;
                break;
            }
            if (!all_hex(token) || token.size() % 2 != 0) break;
            append_pairs(token, line.bytes);
        }
        return line.bytes.empty() && !line.unreadable ? LineKind::other : LineKind::data;
    }
    for (; !token.empty(); token = next_token(rest, gap)) {
        if (!all_hex(token) || token.size() % 2 != 0) return LineKind::other;
        append_pairs(token, line.bytes);
    }
    return LineKind::data;
}

// xrandr --verbose prints one "EDID:" heading (older versions "EDID_DATA:") for each output
// that has one.
bool is_edid_heading(std::string_view line) {
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    return line == "EDID:" || line == "EDID_DATA:";
}

std::string line_label(std::size_t number) { return "line " + std::to_string(number); }

std::string hex_offset(unsigned long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

}  // namespace

bool is_text(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) {
        return (c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    });
}

bool bytes_of_hex_text(std::string_view text, std::vector<std::uint8_t>& bytes, std::string& why) {
    enum class State { before, in, after } state = State::before;
    bytes.clear();
    std::optional<unsigned long> base;
    std::size_t number = 0;
    DataLine line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        if (state == State::after) {
            if (is_edid_heading(raw)) {
                why = line_label(number) + ": a second EDID (xrandr prints one for each output): keep the lines of one";
                return false;
            }
            continue;
        }
        const LineKind kind = parse_line(raw, line);
        if (kind == LineKind::blank) continue;
        if (kind == LineKind::other) {
            if (state == State::in) state = State::after;
            continue;
        }
        if (line.unreadable) {
            why = line_label(number) + ": XX: the dump holds bytes that could not be read";
            return false;
        }
        if (line.offset) {
            // Offsets count on from the first, wrapping at their width (i2cdump's 00-f0).
            if (!base) base = *line.offset - bytes.size();
            const unsigned long width = line.offset_digits >= kMaxOffsetDigits ? 0xFFFFFFFFul : (1ul << (4 * line.offset_digits)) - 1;
            const unsigned long due = (*base + bytes.size()) & width;
            if (*line.offset != due) {
                why = line_label(number) + ": offset " + hex_offset(*line.offset) + " where " + hex_offset(due) +
                      " was due (a line missing or cut short?)";
                return false;
            }
        }
        bytes.insert(bytes.end(), line.bytes.begin(), line.bytes.end());
        if (bytes.size() > kMaxBlocks * kBlockSize) {
            why = "more than " + std::to_string(kMaxBlocks) + " blocks of hex bytes";
            return false;
        }
        state = State::in;
    }
    if (bytes.empty()) {
        why = "no hex bytes in the text";
        return false;
    }
    return true;
}

bool image_of(std::span<const std::uint8_t> bytes, Image& image, std::string& why) {
    if (bytes.empty() || bytes.size() % kBlockSize != 0 || bytes.size() > kMaxBlocks * kBlockSize) {
        why = std::to_string(bytes.size()) + " bytes; an EDID is 1 to " + std::to_string(kMaxBlocks) + " blocks of 128 bytes";
        return false;
    }
    image = Image{};
    std::copy_n(bytes.begin(), kBlockSize, image.base.begin());
    for (std::size_t at = kBlockSize; at < bytes.size(); at += kBlockSize) {
        Block ext{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kBlockSize, ext.begin());
        image.extensions.push_back(ext);
    }
    return true;
}

std::string extension_name(BlockView block) {
    switch (block[0]) {
        case 0x02: return "CTA-861 Extension Block";
        case 0x10: return "Video Timing Extension Block";
        case 0x20: return "EDID 2.0 Extension Block";
        case 0x40: return "Display Information Extension Block";
        case 0x50: return "Localized String Extension Block";
        case 0x60: return "DPVL Extension Block";
        case 0x70: return "DisplayID Extension Block";
        case 0xF0: return "Block Map Extension Block";
        case 0xFF: return "Manufacturer-Specific Extension Block";
        default: break;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "Unknown Extension Block (tag 0x%02X)", unsigned{block[0]});
    return buf;
}

std::vector<Problem> check(const Image& image) {
    std::vector<Problem> problems = check(BlockView{image.base});
    const unsigned announced = image.base[kExtensionsAt];
    const std::size_t present = image.extensions.size();
    if (announced != present) {
        char buf[160];
        const std::string follow = present == 0 ? "none follows" : present == 1 ? "1 follows" : std::to_string(present) + " follow";
        std::snprintf(buf, sizeof buf, "The block announces %u extension block%s, but %s.", announced, announced == 1 ? "" : "s",
                      follow.c_str());
        problems.push_back({Severity::warning, buf});
    }
    for (std::size_t i = 0; i < present; ++i)
        if (!checksum_ok(BlockView{image.extensions[i]})) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "Block %zu (%s): its checksum is wrong.", i + 1,
                          extension_name(BlockView{image.extensions[i]}).c_str());
            problems.push_back({Severity::error, buf});
        }
    return problems;
}

}  // namespace edid
