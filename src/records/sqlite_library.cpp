/*
 * Fills a table of SQLite's functions from the shared library at run time and hands out that one
 * table, or the reason there is none.
 */
#include "records/sqlite_library.h"

#include "records/run_time_library.h"

namespace records {

namespace {

// The soname of SQLite 3's ABI; Debian's libsqlite3-0 installs it.
constexpr const char* kSoname = "libsqlite3.so.0";

LoadedTable<SqliteLibrary> load() {
    LoadedTable<SqliteLibrary> loaded;
    RunTimeLibrary library(kSoname, "libsqlite3-0", "records files need SQLite");
    SqliteLibrary& a = loaded.api;
    // The chain stops at the first name that does not bind, so ok is true only when the whole
    // table is filled. A function added to the struct needs its bind here too.
    loaded.ok = library.bind("sqlite3_open_v2", a.open_v2) && library.bind("sqlite3_close_v2", a.close_v2) &&
                library.bind("sqlite3_busy_timeout", a.busy_timeout) &&
                library.bind("sqlite3_extended_result_codes", a.extended_result_codes) &&
                library.bind("sqlite3_prepare_v2", a.prepare_v2) && library.bind("sqlite3_finalize", a.finalize) &&
                library.bind("sqlite3_reset", a.reset) && library.bind("sqlite3_clear_bindings", a.clear_bindings) &&
                library.bind("sqlite3_bind_parameter_index", a.bind_parameter_index) &&
                library.bind("sqlite3_bind_text64", a.bind_text64) && library.bind("sqlite3_bind_null", a.bind_null) &&
                library.bind("sqlite3_step", a.step) && library.bind("sqlite3_column_count", a.column_count) &&
                library.bind("sqlite3_column_type", a.column_type) &&
                library.bind("sqlite3_column_text", a.column_text) &&
                library.bind("sqlite3_column_bytes", a.column_bytes) &&
                library.bind("sqlite3_changes64", a.changes64) && library.bind("sqlite3_errcode", a.errcode) &&
                library.bind("sqlite3_errmsg", a.errmsg);
    // The reason is copied out now because the library object ends with this function.
    if (!loaded.ok) loaded.why = library.why();
    return loaded;
}

}  // namespace

const SqliteLibrary* sqlite_library(std::string& why) {
    // A local static is set up once, even when several threads arrive together. A failed load is
    // kept as well, so later calls report it without trying again.
    static const LoadedTable<SqliteLibrary> loaded = load();
    return loaded.get(why);
}

}  // namespace records
