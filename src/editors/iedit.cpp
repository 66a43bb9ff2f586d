#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "editors/editors.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

namespace {
constexpr int kMaxLen = 14;                // longest field; the buffer keeps one more for its end
constexpr int kExtended = 0;               // first half of an extended key
using key_char::kBackspace;
using key_char::kEnter;
using key_char::kEsc;
constexpr int kScanLeft = key_scan::kLeft;
constexpr int kScanRight = key_scan::kRight;

using FieldBuffer = std::array<char, kMaxLen + 1>;

bool accepted(int ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f') || ch == ' ' ||
           ch == '-';
}

char upper(int ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch); }

// The buffer's text up to its terminator.
std::string_view text_of(const FieldBuffer& buf) { return {buf.data(), std::strlen(buf.data())}; }

void write_buffer(int x, int y, const FieldBuffer& buf) {
    GotoXY(x, y);
    put_text(text_of(buf));
}

int digit_value(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < radix ? d : -1;
}

// Reads the number the text begins with: leading blanks skipped, one sign allowed, digits of
// the radix up to the first other character; the result keeps its low 16 bits. Hexadecimal
// fields read the same way as decimal ones, so a stray blank or minus sign never turns into
// a digit value of its own.
std::int16_t parse_value(std::string_view text, int radix) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint16_t value = 0;  // wraps in 16 bits, as the field's value does
    for (; i < text.size(); ++i) {
        const int d = digit_value(text[i], radix);
        if (d < 0) break;
        value = static_cast<std::uint16_t>(value * radix + d);
    }
    if (negative) value = static_cast<std::uint16_t>(-value);
    return static_cast<std::int16_t>(value);
}
}  // namespace

std::uint8_t Iedit(int x, int y, std::int16_t* val, int len, int radix) {
    len = std::clamp(len, 1, kMaxLen);
    radix = radix == 16 ? 16 : 10;

    FieldBuffer buf{};
    std::array<char, 8> digits{};
    if (radix == 16)
        std::snprintf(digits.data(), digits.size(), "%X", static_cast<unsigned>(static_cast<std::uint16_t>(*val)));
    else
        std::snprintf(digits.data(), digits.size(), "%d", static_cast<int>(*val));
    const int count = static_cast<int>(std::strlen(digits.data()));
    if (count <= len) {
        std::copy_n(digits.data(), count, buf.data());
        GotoXY(x + len - count, y);
        put_text(text_of(buf));
    } else {
        std::copy_n(digits.data(), len, buf.data());  // too wide to show: keep its first len digits
    }

    int pos = 0;
    int ch = 0;
    cursor_on();
    for (;;) {
        GotoXY(x + pos, y);
        ch = read_char();
        if (ch == kEnter || ch == kEsc) break;
        if (ch == kExtended) {
            // The scan code is the second half of the key, never an Enter or Esc of its own.
            const int scan = read_char();
            if (scan == kScanLeft && pos > 0) --pos;
            else if (scan == kScanRight && pos < len - 1) ++pos;
            GotoXY(x + pos, y);
        } else if (accepted(ch)) {
            if (pos < len) {
                buf[static_cast<std::size_t>(pos)] = upper(ch);
                ++pos;
                write_buffer(x, y, buf);
            }
        } else if (ch == kBackspace && pos > 0) {
            for (int i = pos; i <= len; ++i)
                buf[static_cast<std::size_t>(i - 1)] = buf[static_cast<std::size_t>(i)];
            buf[static_cast<std::size_t>(len)] = '\0';
            buf[static_cast<std::size_t>(pos - 1)] = ' ';
            write_buffer(x, y, buf);
            --pos;
        }
    }
    cursor_off();

    buf[static_cast<std::size_t>(pos)] = '\0';  // only what lies left of the cursor counts
    if (ch == kEsc) return kIeditCancelled;
    *val = parse_value(text_of(buf), radix);
    return kIeditStored;
}
