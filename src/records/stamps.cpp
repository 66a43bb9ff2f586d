/*
 * Makes the ids and time texts that the records carry and supplies fallback names for station and
 * operator. Ids come from the kernel's random source and are checked by form alone. Times pass
 * through iso_utc, including the bounds that time_bound parses from a user's text, so stored times
 * and bounds share one format and can be compared as strings.
 */
#include "records/stamps.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace records {

namespace {

using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;

// getrandom may give fewer bytes than asked for or be interrupted by a signal, so the loop goes on
// until the buffer is full.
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

bool all_digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Takes digits already checked by all_digits; the callers pass two or four of them, so the int
// cannot overflow.
int number(std::string_view text) {
    int v = 0;
    for (const char c : text) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::string new_uuid() {
    std::array<std::uint8_t, 16> b{};
    random_bytes(b.data(), b.size());
    // The high half of byte 6 is forced to 4 and the top two bits of byte 8 to 10: 0xAB becomes
    // 0x4B and 0xFF becomes 0xBF. The other 122 bits stay random.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where
        // looks_like_uuid expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 0x0F];
    }
    return out;
}

// Accepts the lower-case form that new_uuid writes; upper-case digits are refused, and the version
// and variant bits are not looked at.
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
    // Rounding down rather than toward zero keeps in_day from going negative before 1970: -1 ms
    // falls on day -1 with in_day 86399999, which prints as 1969-12-31T23:59:59.999Z.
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

std::optional<std::string> time_bound(std::string_view text, Bound bound) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    // YYYY-MM-DD, then optionally THH:MM, then optionally :SS.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), mo = text.substr(5, 2), d = text.substr(8, 2);
    if (!all_digits(y) || !all_digits(mo) || !all_digits(d)) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    // step is the length of the smallest unit given: a day, a minute or a second.
    std::chrono::seconds step = std::chrono::hours(24);
    if (text.size() >= 16) {
        if (text[10] != 'T' || text[13] != ':') return std::nullopt;
        const std::string_view h = text.substr(11, 2), mi = text.substr(14, 2);
        if (!all_digits(h) || !all_digits(mi)) return std::nullopt;
        hour = number(h);
        minute = number(mi);
        step = std::chrono::minutes(1);
        if (text.size() == 19) {
            if (text[16] != ':' || !all_digits(text.substr(17, 2))) return std::nullopt;
            second = number(text.substr(17, 2));
            step = std::chrono::seconds(1);
        }
    }
    const std::chrono::year_month_day ymd{std::chrono::year{number(y)},
                                          std::chrono::month{static_cast<unsigned>(number(mo))},
                                          std::chrono::day{static_cast<unsigned>(number(d))}};
    // ok() refuses days the calendar lacks, such as 2023-02-29. A leap second written as :60 is
    // refused as well.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    auto when = std::chrono::sys_days{ymd} + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                std::chrono::seconds(second);
    // "2024-02-29" as Until gives 2024-03-01T00:00:00.000Z, so comparing with less-than takes in
    // the whole day named.
    if (bound == Bound::Until) when += step;
    return iso_utc(std::chrono::system_clock::time_point{when});
}

std::string default_station() {
    char name[256] = {};
    // The buffer starts zeroed and its last byte is held back, so a host name cut short is still
    // terminated.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "station";
    return name;
}

std::string default_operator() {
    // getlogin can fail where no login terminal exists, as in a service; the effective user's
    // account name is tried next, then USER.
    if (const char* login = ::getlogin(); login != nullptr && *login != '\0') return login;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    return "unknown";
}

}  // namespace records
