#pragma once
// Ids and times made on the station: event and session ids are random UUIDs (version 4), so two
// stations never make one and a resend of a spooled event is harmless; times are UTC in ISO 8601
// with milliseconds, so their text sorts as the times do.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace records {

std::string new_uuid();
bool looks_like_uuid(std::string_view text);
std::string iso_utc(std::chrono::system_clock::time_point when);
std::string now_utc();

// How a date or time without a zone of its own is read, and in which zone a report groups.
enum class Zone { Local, Utc };

// A time as people and SQL tools write it: YYYY-MM-DD, then optionally T or a space and
// HH:MM[:SS[.fraction]], then optionally Z or an offset (+01, +01:00, +0100). Times that name
// no zone are read in `zone`; a date is a whole day there.
struct TimeText {
    std::chrono::system_clock::time_point first;  // the first instant it names
    std::chrono::system_clock::time_point after;  // the first instant after the day, minute, second or millisecond
};
std::optional<TimeText> parse_time_text(std::string_view text, Zone zone);

// A date or time bound of a listing, as the stored times' text: since is the first instant it
// names, until the first instant after it. Nothing when the text is not a date or time.
enum class Bound { Since, Until };
std::optional<std::string> time_bound(std::string_view text, Bound bound, Zone zone = Zone::Local);
inline constexpr const char* kTimeForms = "YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|+HH:MM]";

// A time as a backend gives it back (PostgreSQL prints its own form, in the server's zone) in
// the one form the records print; text that is no time is given back as it is.
std::string stored_time(std::string_view text);

// A stamp's wall-clock time in a zone, and the zone's name for a reader ("UTC", "Europe/Berlin").
struct WallTime {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offset_minutes = 0;
};
std::optional<WallTime> wall_time(std::string_view stamp, Zone zone);
std::string zone_name(Zone zone);

// The station's and the operator's names when none is given: the host name, the login name.
std::string default_station();
std::string default_operator();

}  // namespace records
