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

// A date or time bound of a listing, as the stored times' text: since is the first instant it
// names, until the first instant after it. Nothing when the text is not a date or time.
enum class Bound { Since, Until };
std::optional<std::string> time_bound(std::string_view text, Bound bound);

// The station's and the operator's names when none is given: the host name, the login name.
std::string default_station();
std::string default_operator();

}  // namespace records
