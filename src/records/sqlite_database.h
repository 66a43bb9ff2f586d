#pragma once
// The SQLite backend: one file, written in WAL mode with every commit on the disk
// (synchronous=FULL), and a busy timeout so two processes writing one file both succeed.
#include <memory>
#include <string>

#include "records/database.h"

namespace records {

// Opens or makes the file. A directory, a file without write permission, a directory the
// journal cannot be written in, and a file that is not an SQLite database are refused.
DatabaseOpened open_sqlite(const std::string& path);

}  // namespace records
