/*
 * Gives commands their error and progress lines, a bounded wait for the display and byte parsing.
 * An error first clears any progress line, so the two do not mix, and returns the status for the
 * caller to pass on. Progress calls do nothing unless io.progress is set.
 */
#include "app/command_util.h"

#include <charconv>

#include "bus/i2c.h"
#include "platform/clock.h"

namespace {
constexpr unsigned kPresenceRetryMs = 50;  // between presence checks, as the screens wait
}

int command_error(CommandIo& io, int status, const std::string& message) {
    command_progress_done(io);
    std::fprintf(io.err, "iicadj: %s\n", message.c_str());
    return status;
}

void command_progress(CommandIo& io, const std::string& text) {
    if (!io.progress) return;
    std::fprintf(io.err, "\r%s\033[K", text.c_str());
    std::fflush(io.err);
}

void command_progress_done(CommandIo& io) {
    if (!io.progress) return;
    std::fputs("\r\033[K", io.err);
    std::fflush(io.err);
}

bool wait_for_display() {
    const std::uint64_t start = now_us();
    while (presence_chk() != 0) {
        // The limit is in microseconds: 2000 ms is 2,000,000. It is tested after a failed check,
        // so the display is asked at least once.
        if (now_us() - start >= static_cast<std::uint64_t>(kPresenceBoundMs) * 1000) return false;
        delay_ms(kPresenceRetryMs);
    }
    return true;
}

bool parse_byte(std::string_view text, std::uint8_t& out) {
    int base = 10;
    // "0x1F" is read as 1F in base 16, giving 31. A bare "0x" stays decimal and fails below at the
    // x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 0xFF) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}
