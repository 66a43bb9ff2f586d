#pragma once
// The window a service command asks its question in: a blue box with a blinking title, a
// grey box holding the question, one or two key lines below it, and the rectangle that is
// cleared to light grey when the command is done.
#include <array>
#include <cstdint>

#include "platform/pc/keyboard.h"
#include "platform/pc/pc_colours.h"

namespace service_keys {
inline constexpr int kYes = 'Y';  // mkeycheck upper-cases, so 'y' counts too
inline constexpr int kNo = 'N';
inline constexpr int kEsc = key_char::kEsc;
inline constexpr int kNone = 0;   // an extended key: no answer to the question
}  // namespace service_keys

// Reads the one key of a single-key question with mkeycheck. An extended key arrives as 0 and
// then its scan code; both halves are taken here and the key answers nothing, so its second
// half is not left over for the menu.
int read_service_key();

namespace service_colours {
using pc::kBlue;
using pc::kLightGrey;
using pc::kWhite;
inline constexpr std::uint8_t kTitleAttr = 0x9B;     // blinking light cyan on blue
inline constexpr std::uint8_t kQuestionAttr = 0x70;  // black on light grey
inline constexpr std::uint8_t kKeyLineAttr = 0x1F;   // bright white on blue
inline constexpr std::uint8_t kResultAttr = 0x1E;    // yellow on blue
}  // namespace service_colours

// A 0-based rectangle, corners included.
struct ScreenRect {
    int left, top, right, bottom;
};

// A text at a 0-based position; a null text is no text.
struct PlacedText {
    int x, y;
    const char* text;
};

struct ServiceWindow {
    ScreenRect outer;
    PlacedText title;
    ScreenRect inner;
    PlacedText question;
    std::array<PlacedText, 2> key_lines;
    ScreenRect clear;
};

// Writes text from (x, y) in attribute attr; nothing when text is null.
void write_at(const PlacedText& t, std::uint8_t attr);

void draw_service_window(const ServiceWindow& w);

// Clears the window's clear rectangle to light grey and makes the whole screen the window.
void clear_service_window(const ServiceWindow& w);
