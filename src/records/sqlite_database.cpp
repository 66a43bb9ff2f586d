#include "records/sqlite_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "records/sqlite_library.h"

namespace records {

namespace {

// The library's table: only used once a file was opened, which loaded it.
const SqliteLibrary& lib() {
    std::string why;
    return *sqlite_library(why);
}

struct CloseDb {
    void operator()(sqlite3* db) const { lib().close_v2(db); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt* s) const { lib().finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}

    SqlResult exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        SqlResult result;
        sqlite3_stmt* stmt = prepared(sql, result);
        if (stmt == nullptr) return result;
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::string name(1, '$');
            name += std::to_string(i + 1);
            const int index = lib().bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;
            const SqlValue& v = params[i];
            const int rc = v ? lib().bind_text64(stmt, index, v->data(), v->size(), SQLITE_TRANSIENT, SQLITE_UTF8)
                             : lib().bind_null(stmt, index);
            if (rc != SQLITE_OK) return fail(stmt, result);
        }
        for (;;) {
            const int rc = lib().step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return fail(stmt, result);
            SqlRow row;
            const int columns = lib().column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                if (lib().column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                const auto* text = reinterpret_cast<const char*>(lib().column_text(stmt, c));
                row.emplace_back(std::string(text, static_cast<std::size_t>(lib().column_bytes(stmt, c))));
            }
            result.rows.push_back(std::move(row));
        }
        result.changes = lib().changes64(db_.get());
        result.ok = true;
        lib().reset(stmt);
        lib().clear_bindings(stmt);
        return result;
    }

    bool table_exists(std::string_view name) override {
        const SqlResult r = exec("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = $1",
                                 {std::string(name)});
        return r.ok && !r.rows.empty() && r.rows[0][0] == std::optional<std::string>("1");
    }

    bool connected() const override { return true; }
    bool reconnect() override { return true; }
    const char* begin_write() const override { return "BEGIN IMMEDIATE"; }
    const char* schema_lock() const override { return ""; }
    const char* claims_lock() const override { return ""; }
    Dialect dialect() const override { return Dialect::Sqlite; }

private:
    // Statements are prepared once and kept: the store runs the same few again and again.
    sqlite3_stmt* prepared(std::string_view sql, SqlResult& result) {
        const std::string key(sql);
        if (auto it = stmts_.find(key); it != stmts_.end()) return it->second.get();
        sqlite3_stmt* raw = nullptr;
        if (lib().prepare_v2(db_.get(), key.c_str(), static_cast<int>(key.size()), &raw, nullptr) != SQLITE_OK) {
            result.error = message();
            lib().finalize(raw);
            return nullptr;
        }
        return stmts_.emplace(key, StmtPtr(raw)).first->second.get();
    }

    SqlResult& fail(sqlite3_stmt* stmt, SqlResult& result) {
        result.ok = false;
        result.rows.clear();
        result.error = message();
        lib().reset(stmt);
        lib().clear_bindings(stmt);
        return result;
    }

    std::string message() const {
        const int code = lib().errcode(db_.get());
        if (code == SQLITE_NOTADB) return "not an SQLite database";
        if (code == SQLITE_CORRUPT) return "the database file is corrupt";
        return lib().errmsg(db_.get());
    }

    // Members are destroyed in reverse order, so the statements below are finalized before this
    // connection closes.
    std::unique_ptr<sqlite3, CloseDb> db_;
    std::unordered_map<std::string, StmtPtr> stmts_;
};

// Refuses what SQLite would open and then fail on, or open read-only without a word.
std::string unusable(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return "no file named";
    std::error_code ec;
    const fs::path p(path);
    // A bare name such as "records.db" has no parent path, so the current directory is checked.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (fs::is_directory(p, ec)) return "is a directory";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return "is not a regular file";
        // Write permission is looked at in the mode itself: root may write any file, but a
        // file someone made read-only is not meant to be written.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return "is read-only";
    } else if (!fs::is_directory(dir, ec)) {
        return "its directory does not exist";
    }
    // WAL mode keeps its -wal and -shm files beside the database, so the directory must be
    // writable even when the file exists.
    if (::access(dir.c_str(), W_OK) != 0) return "its directory cannot be written";
    return "";
}

// A new file's first change to WAL takes the file for itself, and SQLite answers "busy" at
// once to a second process doing the same (its busy wait does not cover it): several runs
// started together on one PC try again, a few milliseconds apart, within the busy timeout.
SqlResult retried(Database& db, const char* sql, std::chrono::milliseconds deadline) {
    constexpr int kRetryMs = 5;
    SqlResult r = db.exec(sql, {});
    for (int waited = 0; !r.ok && r.error == "database is locked" && waited < deadline.count(); waited += kRetryMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
        r = db.exec(sql, {});
    }
    return r;
}

// Whether the file is another program's: it holds tables, and not the records' version table.
bool foreign(Database& db, std::chrono::milliseconds deadline, std::string& error) {
    const SqlResult r = retried(db,
                                "SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END)"
                                " FROM sqlite_master WHERE type = 'table'",
                                deadline);
    if (!r.ok) {
        error = r.error;
        return false;
    }
    return !r.rows.empty() && r.rows[0][0] != std::optional<std::string>("0") &&
           r.rows[0][1] == std::optional<std::string>("0");
}

}  // namespace

DatabaseOpened open_sqlite(const std::string& path, std::chrono::milliseconds deadline) {
    if (const std::string why = unusable(path); !why.empty()) return {nullptr, path + ": " + why};
    if (std::string why; sqlite_library(why) == nullptr) return {nullptr, why};
    sqlite3* raw = nullptr;
    const int rc = lib().open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    if (rc != SQLITE_OK) return {nullptr, path + ": " + (raw ? lib().errmsg(raw) : "cannot be opened")};
    lib().busy_timeout(db.get(), static_cast<int>(deadline.count()));
    lib().extended_result_codes(db.get(), 0);
    auto database = std::make_unique<SqliteDatabase>(db.release());
    // The first statement reads the file: one that is not a database fails here, before
    // anything is written to it.
    std::string error;
    if (foreign(*database, deadline, error)) return {nullptr, path + ": not an iicadj records file"};
    if (!error.empty()) return {nullptr, path + ": " + error};
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        const SqlResult r = retried(*database, pragma, deadline);
        if (!r.ok) return {nullptr, path + ": " + r.error};
    }
    DatabaseOpened opened{std::move(database), ""};
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    opened.identity = ec ? path : absolute.lexically_normal().string();
    return opened;
}

}  // namespace records
