#include "records/sqlite_library.h"

#include <dlfcn.h>

namespace records {

namespace {

// The soname of SQLite 3's ABI; Debian's libsqlite3-0 installs it.
constexpr const char* kSoname = "libsqlite3.so.0";

struct Loaded {
    SqliteLibrary api{};
    std::string why;
    bool ok = false;
};

template <typename Fn>
bool bind(void* handle, const char* name, Fn& slot, std::string& why) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        why = std::string(kSoname) + " has no " + name + ": a newer libsqlite3-0 is needed";
        return false;
    }
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

Loaded load() {
    Loaded loaded;
    // The handle stays open for the run: the open files' functions live in it.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        loaded.why = std::string("records files need SQLite (") + kSoname + ", Debian package libsqlite3-0)";
        return loaded;
    }
    SqliteLibrary& a = loaded.api;
    std::string& w = loaded.why;
    loaded.ok = bind(handle, "sqlite3_open_v2", a.open_v2, w) && bind(handle, "sqlite3_close_v2", a.close_v2, w) &&
                bind(handle, "sqlite3_busy_timeout", a.busy_timeout, w) &&
                bind(handle, "sqlite3_extended_result_codes", a.extended_result_codes, w) &&
                bind(handle, "sqlite3_prepare_v2", a.prepare_v2, w) && bind(handle, "sqlite3_finalize", a.finalize, w) &&
                bind(handle, "sqlite3_reset", a.reset, w) && bind(handle, "sqlite3_clear_bindings", a.clear_bindings, w) &&
                bind(handle, "sqlite3_bind_parameter_index", a.bind_parameter_index, w) &&
                bind(handle, "sqlite3_bind_text64", a.bind_text64, w) && bind(handle, "sqlite3_bind_null", a.bind_null, w) &&
                bind(handle, "sqlite3_step", a.step, w) && bind(handle, "sqlite3_column_count", a.column_count, w) &&
                bind(handle, "sqlite3_column_type", a.column_type, w) &&
                bind(handle, "sqlite3_column_text", a.column_text, w) &&
                bind(handle, "sqlite3_column_bytes", a.column_bytes, w) &&
                bind(handle, "sqlite3_changes64", a.changes64, w) && bind(handle, "sqlite3_errcode", a.errcode, w) &&
                bind(handle, "sqlite3_errmsg", a.errmsg, w);
    return loaded;
}

}  // namespace

const SqliteLibrary* sqlite_library(std::string& why) {
    static const Loaded loaded = load();
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.api;
}

}  // namespace records
