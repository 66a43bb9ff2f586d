#pragma once
// The PostgreSQL backend, through libpq (loaded at the first use) and its connection URI or
// keyword/value text. The password, if any, comes from the target, ~/.pgpass or PGPASSWORD,
// as libpq takes it; this room never shows it.
#include <string>

#include "records/database.h"

namespace records {

// Connects. A target libpq cannot read, and a server that answers but refuses (no such
// database or role, a password needed or wrong) are refused; a server that does not answer
// within the deadline gives a database that is not connected, to be tried again later. Each
// statement is given up after the deadline too (the connection with it), and a connection
// found closed (a server restarted) is made again once before the statement fails.
DatabaseOpened open_postgres(const std::string& target, std::chrono::milliseconds deadline = kDefaultCallDeadline);

}  // namespace records
