#pragma once
// SQLite, loaded when a records file is first opened rather than at every start, as libpq
// is: a run without records maps no library of the records' own. The header gives the types
// only; every call goes through the table below.
#include <sqlite3.h>

#include <string>

namespace records {

struct SqliteLibrary {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_busy_timeout) busy_timeout;
    decltype(&sqlite3_extended_result_codes) extended_result_codes;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_clear_bindings) clear_bindings;
    decltype(&sqlite3_bind_parameter_index) bind_parameter_index;
    decltype(&sqlite3_bind_text64) bind_text64;
    decltype(&sqlite3_bind_null) bind_null;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_column_count) column_count;
    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;
    decltype(&sqlite3_changes64) changes64;
    decltype(&sqlite3_errcode) errcode;
    decltype(&sqlite3_errmsg) errmsg;
};

// The library, loaded on the first call and kept for the rest of the run; nullptr with the
// reason (one line) when it is not installed or lacks a function.
const SqliteLibrary* sqlite_library(std::string& why);

}  // namespace records
