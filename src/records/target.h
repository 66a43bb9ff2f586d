#pragma once
// The records target as the user gives it: a path (a SQLite file), a PostgreSQL connection URI
// or libpq's keyword/value form ("host=db dbname=line user=station"), and the target as it
// may be shown: a password, in a URI's user part, as a password parameter or keyword, never
// leaves this room, not even inside a message of libpq's.
#include <string>
#include <string_view>
#include <vector>

namespace records {

bool is_postgres_uri(std::string_view target);
// A URI of PostgreSQL's, in any case, or libpq's keyword/value form (any '=' outside a URI).
bool is_postgres_target(std::string_view target);
// The target as libpq reads it: a URI's scheme in lower case (libpq takes no other).
std::string libpq_target(std::string_view target);
// Whether the target starts with a scheme and "://": a URI, of a backend or not.
bool has_uri_scheme(std::string_view target);
// The target with any password taken out (a URI's) or shown as *** (keyword text's); a path
// comes back as it is.
std::string redact_target(std::string_view target);
// Whether the target itself carries a password (other users of the machine see a command
// line in ps).
bool target_has_password(std::string_view target);
// The text with every password the target carries taken out, as written and percent-decoded.
// A password too short to take out without garbling the text takes the whole text with it:
// fallback comes back instead.
std::string scrub_secrets(std::string_view text, std::string_view target, std::string_view fallback);

}  // namespace records
