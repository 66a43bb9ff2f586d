/*
 * Makes random ids and UTC stamps, and reads times back from text. Reading starts in fields_of,
 * which splits the text and checks its ranges; parse_time_text then turns the fields into a first
 * and an after instant, by the local zone's rules or by a fixed offset. time_bound, stored_time
 * and wall_time all build on that pair, and iso_utc prints an instant in the stored form. The last
 * functions find names for the zone, the station and the operator, each with a fixed text when
 * nothing better is found.
 */
#include "records/stamps.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace records {

namespace {

using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;

// getrandom may give fewer bytes than asked for or be interrupted by a signal, so the loop goes on
// from what it has until the buffer is full.
void random_bytes(std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::abort();  // the kernel has no random bytes to give: no id can be made
        }
        got += static_cast<std::size_t>(n);
    }
}

// Empty text is refused, so a caller never takes a missing number for 0.
bool all_digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Needs text that all_digits has passed and that fits an int: there is no check here. The callers
// hand over four digits at most.
int number(std::string_view text) {
    int v = 0;
    for (const char c : text) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::string new_uuid() {
    std::array<std::uint8_t, 16> b{};
    random_bytes(b.data(), b.size());
    // The masks keep the random low bits and set the fixed high ones: 0xA7 in byte 6 becomes 0x47,
    // and 0xFF in byte 8 becomes 0xBF.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 0x0F];
    }
    return out;
}

// Checks the form only: 36 characters, dashes in their places and lower-case hex as new_uuid
// writes it. Upper-case digits are refused, and the version and variant are not looked at.
bool looks_like_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string iso_utc(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    // Rounding down, not towards zero, keeps the time of day from going negative before 1970: -1
    // ms is day -1 with 86399999 ms in it, printed as 1969-12-31T23:59:59.999Z.
    const auto day = std::chrono::floor<Days>(ms);
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::duration_cast<std::chrono::days>(day)}};
    const std::int64_t in_day = (ms - day).count();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(in_day / 3600000), static_cast<long long>(in_day / 60000 % 60),
                  static_cast<long long>(in_day / 1000 % 60), static_cast<long long>(in_day % 1000));
    return text;
}

std::string now_utc() { return iso_utc(std::chrono::system_clock::now()); }

namespace {

using std::chrono::system_clock;

// The finest part the text gave. It decides how long a span the text names, and so where its after
// instant lies.
enum class Precision { Day, Minute, Second, Milli };

struct TimeFields {
    int year = 0;
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, milli = 0;
    Precision precision = Precision::Day;
    std::optional<int> offset_minutes;  // the zone the text names, if any
};

constexpr int kMaxOffsetHours = 15;  // UTC-12 .. UTC+14 and a little room
// Years whose bounds, moved by an offset or a day, are still four digits: their text sorts as
// the times do.
constexpr int kFirstYear = 1900, kLastYear = 9998;

// Reads `size` digits at `at`, moving on past them.
bool digits_at(std::string_view text, std::size_t& at, std::size_t size, int& out) {
    if (at + size > text.size() || !all_digits(text.substr(at, size))) return false;
    out = number(text.substr(at, size));
    at += size;
    return true;
}

// Reads the optional zone and insists that it ends the text. With no zone offset_minutes stays
// empty, which is how parse_time_text knows to use the caller's zone; Z sets it to 0.
bool zone_at(std::string_view text, std::size_t& at, TimeFields& f) {
    if (at == text.size()) return true;
    const char c = text[at];
    if (c == 'Z' || c == 'z') {
        f.offset_minutes = 0;
        return ++at == text.size();
    }
    if (c != '+' && c != '-') return false;
    ++at;
    int hours = 0, minutes = 0;
    if (!digits_at(text, at, 2, hours)) return false;
    if (at < text.size() && text[at] == ':') ++at;
    if (at < text.size() && !digits_at(text, at, 2, minutes)) return false;
    if (hours > kMaxOffsetHours || minutes > 59 || at != text.size()) return false;
    // The sign covers hours and minutes together: -05:30 is -(5 * 60 + 30) = -330.
    f.offset_minutes = (c == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

std::optional<TimeFields> fields_of(std::string_view text) {
    TimeFields f;
    std::size_t at = 0;
    int month = 0, day = 0;
    // Each separator is stepped over inside the condition. The length test before it must stay
    // first, or text[at] would be read past the end.
    if (!digits_at(text, at, 4, f.year) || at >= text.size() || text[at++] != '-' ||
        !digits_at(text, at, 2, month) || at >= text.size() || text[at++] != '-' || !digits_at(text, at, 2, day))
        return std::nullopt;
    f.month = static_cast<unsigned>(month);
    f.day = static_cast<unsigned>(day);
    if (at < text.size()) {
        if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
        ++at;
        if (!digits_at(text, at, 2, f.hour) || at >= text.size() || text[at++] != ':' ||
            !digits_at(text, at, 2, f.minute))
            return std::nullopt;
        f.precision = Precision::Minute;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!digits_at(text, at, 2, f.second)) return std::nullopt;
            f.precision = Precision::Second;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                const std::size_t first = ++at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
                if (at == first) return std::nullopt;
                // The fraction is cut or padded to three digits, not rounded: .5 becomes 500 ms
                // and .123456 becomes 123 ms.
                std::string ms(text.substr(first, std::min<std::size_t>(at - first, 3)));
                ms.resize(3, '0');
                f.milli = number(ms);
                f.precision = Precision::Milli;
            }
        }
        if (!zone_at(text, at, f)) return std::nullopt;
    }
    // Ranges are checked once all fields are read. The calendar check refuses days such as
    // 2023-02-29, and a leap second written as 60 is refused too.
    if (f.year < kFirstYear || f.year > kLastYear ||
        !std::chrono::year_month_day{std::chrono::year{f.year}, std::chrono::month{f.month}, std::chrono::day{f.day}}
             .ok() ||
        f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return f;
}

// The instant a wall-clock time names in the local zone; a time a change of clocks skips is
// read as the clock before the change would have it.
system_clock::time_point local_instant(const TimeFields& f, int day_shift) {
    std::tm t{};
    t.tm_year = f.year - 1900;
    t.tm_mon = static_cast<int>(f.month) - 1;
    // mktime carries a day past the month's end over, so January 31 with a shift of 1 is February
    // 1.
    t.tm_mday = static_cast<int>(f.day) + day_shift;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    // A negative value leaves it to mktime to find out whether summer time holds at that date.
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(f.milli);
}

// The offset is taken away to reach UTC: 10:00 at +02:00 is 10 hours plus (0 - 120) minutes, which
// is 08:00.
system_clock::time_point fixed_instant(const TimeFields& f, int offset_minutes, int day_shift) {
    const std::chrono::year_month_day ymd{std::chrono::year{f.year}, std::chrono::month{f.month},
                                          std::chrono::day{f.day}};
    return system_clock::time_point{std::chrono::sys_days{ymd} + std::chrono::days(day_shift) +
                                    std::chrono::hours(f.hour) + std::chrono::minutes(f.minute - offset_minutes) +
                                    std::chrono::seconds(f.second) + std::chrono::milliseconds(f.milli)};
}

std::chrono::milliseconds step_of(Precision p) {
    switch (p) {
        case Precision::Day: return std::chrono::hours(24);
        case Precision::Minute: return std::chrono::minutes(1);
        case Precision::Second: return std::chrono::seconds(1);
        case Precision::Milli: return std::chrono::milliseconds(1);
    }
    return std::chrono::milliseconds(1);
}

// The zone database's name of a TZ value or of /etc/localtime's target, when it has one.
std::string zoneinfo_name(std::string path) {
    // A TZ value may begin with a colon. Both ":Europe/Berlin" and
    // "/usr/share/zoneinfo/Europe/Berlin" come out as "Europe/Berlin"; text without the directory
    // is kept whole.
    if (!path.empty() && path.front() == ':') path.erase(0, 1);
    static constexpr std::string_view kZoneinfo = "zoneinfo/";
    if (const std::size_t at = path.rfind(kZoneinfo); at != std::string::npos) path.erase(0, at + kZoneinfo.size());
    return path;
}

}  // namespace

std::optional<TimeText> parse_time_text(std::string_view text, Zone zone) {
    const std::optional<TimeFields> f = fields_of(text);
    if (!f) return std::nullopt;
    TimeText out;
    // A zone written in the text wins over the one the caller asks for.
    const bool local = zone == Zone::Local && !f->offset_minutes;
    const int offset = f->offset_minutes.value_or(0);
    out.first = local ? local_instant(*f, 0) : fixed_instant(*f, offset, 0);
    // A day ends at the next midnight of its zone, not 24 hours on: a local day on which the
    // clocks change may last 23 or 25 hours.
    if (f->precision == Precision::Day)
        out.after = local ? local_instant(*f, 1) : fixed_instant(*f, offset, 1);
    else
        out.after = out.first + step_of(f->precision);
    return out;
}

// Until gives the first instant after the span, so it is an exclusive bound: 2024-05-01 read in
// UTC becomes 2024-05-02T00:00:00.000Z and the whole day lies before it.
std::optional<std::string> time_bound(std::string_view text, Bound bound, Zone zone) {
    const std::optional<TimeText> t = parse_time_text(text, zone);
    if (!t) return std::nullopt;
    return iso_utc(bound == Bound::Since ? t->first : t->after);
}

// For example "2024-05-01 12:30:00.5+02" becomes "2024-05-01T10:30:00.500Z". Text without a zone
// is taken as UTC.
std::string stored_time(std::string_view text) {
    const std::optional<TimeText> t = parse_time_text(text, Zone::Utc);
    return t ? iso_utc(t->first) : std::string(text);
}

std::optional<WallTime> wall_time(std::string_view stamp, Zone zone) {
    // A stamp is read as UTC whatever zone is asked for; `zone` only chooses the clock it is shown
    // on.
    const std::optional<TimeText> t = parse_time_text(stamp, Zone::Utc);
    if (!t) return std::nullopt;
    const std::time_t when = system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(t->first));
    std::tm parts{};
    if (zone == Zone::Utc ? gmtime_r(&when, &parts) == nullptr : localtime_r(&when, &parts) == nullptr)
        return std::nullopt;
    // tm counts years from 1900 and months from 0, and gives the offset in seconds east of UTC:
    // 7200 becomes 120 minutes.
    return WallTime{parts.tm_year + 1900,
                    static_cast<unsigned>(parts.tm_mon + 1),
                    static_cast<unsigned>(parts.tm_mday),
                    static_cast<unsigned>(parts.tm_hour),
                    static_cast<unsigned>(parts.tm_min),
                    static_cast<unsigned>(parts.tm_sec),
                    static_cast<int>(parts.tm_gmtoff / 60)};
}

// TZ is asked first because it overrides /etc/localtime for the C library too, and a TZ that is
// set but empty means UTC. Where /etc/localtime is not a link, the zone's abbreviation has to do.
std::string zone_name(Zone zone) {
    if (zone == Zone::Utc) return "UTC";
    if (const char* tz = std::getenv("TZ"); tz != nullptr) {
        const std::string name = zoneinfo_name(tz);
        return name.empty() ? "UTC" : name;
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) return zoneinfo_name(target.string());
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) != nullptr && parts.tm_zone != nullptr) return parts.tm_zone;
    return "local time";
}

std::string default_station() {
    // The zeroed buffer is one byte longer than the size passed on, so the name is terminated even
    // when it was cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "station";
    return name;
}

std::string default_operator() {
    // getlogin can find nothing, as in a process without a terminal; then the account of the
    // effective user is asked, and the environment last.
    if (const char* login = ::getlogin(); login != nullptr && *login != '\0') return login;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    return "unknown";
}

}  // namespace records
