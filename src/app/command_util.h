#pragma once
// What the commands share: one-line errors, bounded waits for the display, numbers.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands.h"

// Writes "iicadj: MESSAGE" as one line on io.err and returns status.
int command_error(CommandIo& io, int status, const std::string& message);

// A progress line on the terminal (io.err when io.progress), overwritten by the next one.
void command_progress(CommandIo& io, const std::string& text);
void command_progress_done(CommandIo& io);

// Presence checks until the display answers, 50 ms apart as the screens wait, but for at
// most kPresenceBoundMs: a command must end when no monitor is there. True when it answered.
inline constexpr unsigned kPresenceBoundMs = 2000;
bool wait_for_display();

// A byte value in decimal or with 0x in hexadecimal.
bool parse_byte(std::string_view text, std::uint8_t& out);
