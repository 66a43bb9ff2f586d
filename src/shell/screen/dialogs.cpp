// The four pop-ups: bright white on red, drawn in the full-screen window, and each puts back
// the cells it covers and the caller's window before it returns.
#include "shell/screen/dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/speaker.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"

namespace {

using pc::kRed;
constexpr int kBrightWhite = 15;
constexpr int kCharEsc = key_char::kEsc;
constexpr int kCharEnter = key_char::kEnter;
constexpr int kCharBackspace = key_char::kBackspace;
constexpr unsigned kMessageMs = 1000;
constexpr unsigned kClickHz = 500;
constexpr unsigned kClickMs = 50;
constexpr std::size_t kEntryMax = 8;   // digits kept by the numeric entry
constexpr int kFieldWidth = 10;        // blank cells under the entry text
constexpr int kInputTail = 16;         // strip cells past the comment's start column

int upper(int ch) { return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch; }

int text_len(const char* s) { return s == nullptr ? 0 : static_cast<int>(std::strlen(s)); }

// The cells a pop-up covers (1-based, absolute) and the window it found.
class Cover {
public:
    Cover(int left, int top, int right, int bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom), caller_(current_window()) {
        full_window();
        save(left_, top_, right_, bottom_, cells_);  // ends the program (0) without memory
    }
    // Put the cells back and set the caller's window again (cursor to its top-left).
    void close() {
        restore(left_, top_, right_, bottom_, cells_);
        set_window(caller_.left, caller_.top, caller_.right, caller_.bottom);
    }

private:
    int left_, top_, right_, bottom_;
    TextWindow caller_;
    SaveBuffer cells_;
};

void red_text_at(int x0, int y0, const char* comment) {
    set_background(kRed);
    set_foreground(kBrightWhite);
    GotoXY(x0, y0);
    if (comment != nullptr) put_text(comment);
}

// The text row with one row above and below, one column before the text and two after.
Cover message_cover(int x, int y, int len) { return Cover(x, y, x + len + 2, y + 2); }

// The decimal entry as a 16-bit value: low 16 bits of the number, read as signed.
std::int16_t entry_value(const std::string& entry) {
    long value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < entry.size() && entry[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < entry.size(); ++i) value = value * 10 + (entry[i] - '0');
    if (negative) value = -value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Text from window column col of the one-row strip, kept off the strip's last cell: writing
// there moves the cursor past the window's end, and a one-row window then scrolls itself
// blank. Only a strip cut at the last screen column is short enough for this to matter.
void put_in_strip(int col, std::string_view text) {
    const TextWindow w = current_window();
    const int room = w.right - w.left - (col - 1);
    if (room <= 0) return;
    goto_window(col, 1);
    put_text(text.substr(0, std::min(text.size(), static_cast<std::size_t>(room))));
}

void draw_field(int field_col, const std::string& entry) {
    put_in_strip(field_col, std::string(kFieldWidth, ' '));
    put_in_strip(field_col, entry);
}

}  // namespace

void message(std::int8_t x, std::int8_t y, const char* comment) {
    Cover cover = message_cover(x, y, text_len(comment));
    red_text_at(x, y, comment);
    delay_ms(kMessageMs);
    cover.close();
}

void message2(std::int8_t x, std::int8_t y, const char* comment) {
    Cover cover = message_cover(x, y, text_len(comment));
    red_text_at(x, y, comment);
    if (read_char() == 0) read_char();  // an extended key: drop its scan code too
    cover.close();
}

std::int8_t yes_no(std::int8_t x, std::int8_t y, const char* comment) {
    const int len = text_len(comment);
    Cover cover(x, y, x + len + 3, y);
    red_text_at(x - 1, y - 1, comment);
    int ch = 0;
    // Each read is tested alone, so the scan code of an extended key counts as a character,
    // as it stands: Shift+F6 (0x59) reads as 'Y', Alt+2 (0x79) as nothing.
    do {
        const bool scan = scan_code_next();
        ch = read_char();
        if (!scan) ch = upper(ch);
    } while (ch != 'Y' && ch != 'N' && ch != kCharEsc);
    cover.close();
    if (ch == 'Y') return 1;
    if (ch == 'N') return 0;
    return -1;
}

std::int16_t user_input(std::int8_t x, std::int8_t y, std::int16_t num, const char* comment) {
    const int len = text_len(comment);
    // A strip that would pass the last column is cut there.
    const int right = std::min(x + len + kInputTail, screen_geom::kCols);
    Cover cover(x, y, right, y);
    set_window(x, y, right, y);
    set_background(kRed);
    set_foreground(kBrightWhite);
    clear_window();
    if (comment != nullptr) put_in_strip(2, comment);

    const int field_col = len + 2;  // window column of the entry field
    std::string entry = std::to_string(num);
    draw_field(field_col, entry);

    int ch = 0;
    do {
        ch = upper(read_char());
        if (ch == 0) read_char();  // an extended key means nothing here
        if (ch == kCharBackspace && !entry.empty()) {
            entry.pop_back();
            draw_field(field_col, entry);
            sound(kClickHz);
            delay_ms(kClickMs);
            nosound();
        } else if (ch >= '0' && ch <= '9') {
            if (entry.size() < kEntryMax)
                entry.push_back(static_cast<char>(ch));
            else
                entry[kEntryMax - 1] = static_cast<char>(ch);
            draw_field(field_col, entry);
        }
    } while (ch != kCharEnter && ch != kCharEsc);

    cover.close();
    return ch == kCharEsc ? 0 : entry_value(entry);
}
