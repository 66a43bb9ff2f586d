#pragma once
// From a scanned code to what a unit's EDID carries: the serial text (a slice of the code),
// the 32-bit serial (the digits of that text, or none) and the week of manufacture.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace line {

// Positions FROM-TO in the code, 1-based and inclusive; none: the whole code.
struct Slice {
    std::size_t from = 1;
    std::size_t to = 0;  // 0: to the end
};

enum class SerialNumber { Digits, None };

// The week of manufacture, as the EDID holds it.
struct Week {
    int year = 0;
    int week = 0;
};

// A block of serial numbers given to one station for the time its records are offline.
struct SerialBlock {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool holds(std::uint32_t n) const { return n >= first && n <= last; }
};

struct SerialRule {
    Slice slice;
    SerialNumber number = SerialNumber::Digits;
};

// What a code gives, or why it gives nothing.
struct UnitSerial {
    std::string text;                   // the serial text, at most 13 characters
    std::optional<std::uint32_t> number;
    std::string error;                  // set when the code gives no valid serial
    bool ok() const { return error.empty(); }
};

UnitSerial serial_of(std::string_view code, const SerialRule& rule);

// The option texts; each returns nothing for a text that is not one, with the reason.
std::optional<Slice> parse_slice(std::string_view text, std::string& why);
std::optional<SerialNumber> parse_serial_number(std::string_view text, std::string& why);
// An ISO 8601 week, "2026-W03"; the bare "2026-03" is refused with a hint, as anyone reads it
// as March. edid_range takes what an EDID may hold instead: weeks 00 ("that year") to 54.
std::optional<Week> parse_week(std::string_view text, std::string& why, bool edid_range = false);
std::optional<SerialBlock> parse_serial_block(std::string_view text, std::string& why);

// The ISO 8601 week of a day (a week belongs to the year of its Thursday).
Week iso_week_of(std::time_t when);
std::string week_text(const Week& week);  // "2026-W07"
int weeks_in_year(int year);              // 52 or 53

}  // namespace line
