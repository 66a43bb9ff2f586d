// Serial text, serial number and week of manufacture from a scanned code and the options.
#include "production/serial.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace line {

namespace {

constexpr std::size_t kMaxSerialText = 13;  // one EDID text descriptor
constexpr char kFirstPrintable = 0x20, kLastPrintable = 0x7E;
constexpr int kFirstYear = 1990, kLastYear = 2245;  // what the EDID's year byte can hold
constexpr int kLastWeek = 53;
constexpr int kLastEdidWeek = 54;  // what the EDID's week byte may say beside week 0, "that year"
constexpr int kDaysPerWeek = 7;
constexpr int kThursday = 4;  // tm_wday of a Thursday

// Accepts only text that is a number to its last character: no leading blank or plus sign, and a
// value too large for T fails. After a failure out may still have changed, since 12x stores 12
// before the leftover x is noticed.
template <typename T>
bool whole_number(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "A-B" into its two halves.
bool split_range(std::string_view text, std::string_view& a, std::string_view& b) {
    // Cuts at the first dash only, so 1-3-5 leaves 3-5 as the second half, which whole_number then
    // refuses.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    a = text.substr(0, dash);
    b = text.substr(dash + 1);
    return true;
}

}  // namespace

// The checks run in order and the first failure ends them with error set. A failure in the number
// step leaves text filled in as well, because the text was already accepted by then.
UnitSerial serial_of(std::string_view code, const SerialRule& rule) {
    UnitSerial out;
    if (code.empty()) {
        out.error = "empty code";
        return out;
    }
    // Bytes above 0x7E are caught whether char is signed or not: as negative values they fall
    // below the first bound, otherwise they exceed the second.
    for (const char c : code)
        if (c < kFirstPrintable || c > kLastPrintable) {
            out.error = "the code holds a character that is not printable ASCII";
            return out;
        }
    // Positions are 1-based and inclusive, and a zero end means up to the code's last character.
    // The start must be at least 1, which parse_slice ensures, or the subtraction below would
    // wrap.
    const std::size_t to = rule.slice.to == 0 ? code.size() : rule.slice.to;
    if (rule.slice.from > code.size() || to > code.size()) {
        out.error = "the code has " + std::to_string(code.size()) + " characters; the serial is taken from " +
                    std::to_string(rule.slice.from) + " to " + std::to_string(to);
        return out;
    }
    // A slice of 3 to 10 becomes substr(2, 8). Trailing blanks go before the length check, so
    // padding does not count towards the 13 characters.
    out.text = std::string(code.substr(rule.slice.from - 1, to - rule.slice.from + 1));
    while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
    if (out.text.empty()) {
        out.error = "the serial taken from the code is blank";
        return out;
    }
    if (out.text.size() > kMaxSerialText) {
        out.error = "serial '" + out.text + "' is " + std::to_string(out.text.size()) + " characters, more than " +
                    std::to_string(kMaxSerialText);
        return out;
    }
    if (rule.number == SerialNumber::None) return out;
    // Digits are joined across whatever separates them: AB12-034 gives 12034. Leading zeros vanish
    // in the number but stay in the text, and anything above 4294967295 is an error.
    std::string digits;
    for (const char c : out.text)
        if (c >= '0' && c <= '9') digits += c;
    std::uint32_t n = 0;
    if (digits.empty()) {
        out.error = "serial '" + out.text + "' has no digits for the serial number";
    } else if (!whole_number(std::string_view(digits), n)) {
        out.error = "the digits of serial '" + out.text + "' do not fit in 32 bits";
    } else {
        out.number = n;
    }
    return out;
}

std::optional<Slice> parse_slice(std::string_view text, std::string& why) {
    std::string_view a, b;
    Slice s;
    if (split_range(text, a, b) && whole_number(a, s.from) && whole_number(b, s.to) && s.from >= 1 &&
        s.to >= s.from) {
        // Limits the width, not the end position: 3-15 is 13 characters and passes, 3-16 is
        // refused.
        if (s.to - s.from + 1 > kMaxSerialText) {
            why = "--serial-slice " + std::string(text) + " is longer than 13 characters";
            return std::nullopt;
        }
        return s;
    }
    why = "--serial-slice wants FROM-TO, 1-based positions in the code (3-10)";
    return std::nullopt;
}

std::optional<SerialNumber> parse_serial_number(std::string_view text, std::string& why) {
    if (text == "digits") return SerialNumber::Digits;
    if (text == "none") return SerialNumber::None;
    why = "--serial-number wants digits or none";
    return std::nullopt;
}

// With edid_range the week may be 0 to 54 in any accepted year; without it the week must exist in
// that particular year.
std::optional<Week> parse_week(std::string_view text, std::string& why, bool edid_range) {
    Week w;
    const bool iso = text.size() == 8 && text[4] == '-' && (text[5] == 'W' || text[5] == 'w') &&
                     whole_number(text.substr(0, 4), w.year) && whole_number(text.substr(6, 2), w.week);
    const int last = edid_range ? kLastEdidWeek : weeks_in_year(w.year);
    if (iso && w.year >= kFirstYear && w.year <= kLastYear && w.week >= (edid_range ? 0 : 1) && w.week <= last)
        return w;
    std::string_view a, b;
    int year = 0, week = 0;
    // Something like 2026-03 lands here and is refused with the hint 2026-W03, because the number
    // might have been meant as a month.
    if (!iso && split_range(text, a, b) && whole_number(a, year) && whole_number(b, week)) {
        char hint[32];
        std::snprintf(hint, sizeof hint, "%04d-W%02d", year, week);
        why = "--made " + std::string(text) + " could be read as a month: write the ISO week, " + hint;
    } else if (iso && !edid_range && w.week > last && w.week <= kLastWeek) {
        why = "--made " + std::string(text) + ": " + std::to_string(w.year) + " has 52 ISO weeks";
    } else {
        why = "--made wants YYYY-Www, an ISO week (2026-W03): a year 1990-2245 and a week 01-53";
    }
    return std::nullopt;
}

std::optional<SerialBlock> parse_serial_block(std::string_view text, std::string& why) {
    std::string_view a, b;
    SerialBlock block;
    // Equal ends are allowed, so 7-7 is a block of one serial number.
    if (split_range(text, a, b) && whole_number(a, block.first) && whole_number(b, block.last) &&
        block.first <= block.last)
        return block;
    why = "--offline-serials wants FROM-TO, two serial numbers, the first not above the second";
    return std::nullopt;
}

// Works in UTC. For Friday 1 January 2027 the Thursday is day 0 of January, which timegm
// normalises to 31 December 2026; its tm_yday of 364 gives week 53 of 2026.
Week iso_week_of(std::time_t when) {
    std::tm day{};
    gmtime_r(&when, &day);
    // The week's Thursday decides its year; its week is the count of Thursdays so far.
    const int weekday = day.tm_wday == 0 ? kDaysPerWeek : day.tm_wday;  // Monday 1 .. Sunday 7
    std::tm thursday = day;
    thursday.tm_mday += kThursday - weekday;
    thursday.tm_hour = 12;
    const std::time_t t = timegm(&thursday);
    std::tm th{};
    gmtime_r(&t, &th);
    return {th.tm_year + 1900, th.tm_yday / kDaysPerWeek + 1};
}

// Writes the form parse_week reads, with the week padded to two digits: 2026-W03.
std::string week_text(const Week& week) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-W%02d", week.year, week.week);
    return text;
}

// Gives 52 or 53. For 2026 the week of 28 December has its Thursday on the 31st, hence 53; for
// 2025 it is the 25th, tm_yday 358, hence 52.
int weeks_in_year(int year) {
    // 28 December always lies in the year's last week.
    std::tm day{};
    day.tm_year = year - 1900;
    day.tm_mon = 11;
    day.tm_mday = 28;
    day.tm_hour = 12;
    return iso_week_of(timegm(&day)).week;
}

}  // namespace line
