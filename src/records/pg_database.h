#pragma once
// The PostgreSQL backend, through libpq and its connection URI. The password, if any, comes
// from the URI, ~/.pgpass or PGPASSWORD, as libpq takes it; this room never shows it.
#include <string>

#include "records/database.h"

namespace records {

// Connects. A URI libpq cannot read, and a server that answers but refuses (no such database
// or role, a password needed or wrong) are refused; a server that does not answer gives a
// database that is not connected, to be tried again later.
DatabaseOpened open_postgres(const std::string& uri);

}  // namespace records
