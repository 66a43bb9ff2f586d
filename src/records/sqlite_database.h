#pragma once
// The SQLite backend: one file, written in WAL mode with every commit on the disk
// (synchronous=FULL), and a busy timeout so two processes writing one file both succeed, and
// a file another process keeps locked is given up after the deadline.
#include <memory>
#include <string>

#include "records/database.h"

namespace records {

// Opens or makes the file. A directory, a file without write permission, a directory the
// journal cannot be written in, a file that is not an SQLite database and one that holds
// tables but not the records' ("not an iicadj records file") are refused. An empty file is
// taken, and made a records file by the store.
DatabaseOpened open_sqlite(const std::string& path, std::chrono::milliseconds deadline = kDefaultCallDeadline);

}  // namespace records
