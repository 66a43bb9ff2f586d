#pragma once
// The records target as the user gives it: a path (a SQLite file) or a connection URI, and the
// target as it may be shown: a URI's password, in its user part or as a password= parameter,
// never leaves this room.
#include <string>
#include <string_view>

namespace records {

bool is_postgres_uri(std::string_view target);
// Whether the target starts with a scheme and "://": a URI, of a backend or not.
bool has_uri_scheme(std::string_view target);
// The target with any password taken out; a path comes back as it is.
std::string redact_target(std::string_view target);

}  // namespace records
