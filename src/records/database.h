#pragma once
// The one interface both backends give the store: statements with bound parameters only, the
// parameters named $1, $2, ... in the text, every value passed and returned as text (NULL as no
// value). The store's statements are written once, in the SQL both backends speak.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;

// The SQL a backend speaks beyond what both share: the schema's types and views differ.
enum class Dialect { Sqlite, Postgres };

// How long one call to a server (a connection, one statement) or a wait for a locked file
// may take before it is given up: a link that stops answering makes the records offline
// after this, and the work goes on through the spool.
inline constexpr std::chrono::milliseconds kDefaultCallDeadline{3000};

struct SqlResult {
    bool ok = false;
    bool connection_lost = false;  // the server went away or stopped answering: it may not have run
    std::string error;
    std::vector<SqlRow> rows;
    std::int64_t changes = 0;      // rows written by an INSERT
};

class Database {
public:
    virtual ~Database() = default;
    virtual SqlResult exec(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual bool table_exists(std::string_view name) = 0;
    // Whether the connection is up; reconnect tries once, bounded by the connect timeout.
    virtual bool connected() const = 0;
    virtual bool reconnect() = 0;
    // How long each later call may take (a backend without a server takes it as it is).
    virtual void set_deadline(std::chrono::milliseconds) {}
    // The statement that starts a transaction that will write, and the one (run first inside
    // it) that keeps two processes from making the schema at once; empty when none is needed.
    virtual const char* begin_write() const = 0;
    virtual const char* schema_lock() const = 0;
    // The statement (run first inside a write transaction) that makes the serial claims of
    // every station take turns; empty when the transaction alone does (a SQLite file).
    virtual const char* claims_lock() const = 0;
    virtual Dialect dialect() const = 0;
};

struct DatabaseOpened {
    std::unique_ptr<Database> db;
    std::string error;  // one line, when db is empty
    bool remote = false;  // the records live on a server: the store keeps a spool beside
    // What the target names, written out the same way however it was given (a spool waits
    // for this one); never a password.
    std::string identity{};
};

}  // namespace records
