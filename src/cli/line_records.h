#pragma once
// Where the production line's commands keep their records when none are named: a file in
// the working directory.
inline constexpr const char* kLineRecords = "records.db";
