#include "records/pg_database.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "records/target.h"

namespace records {

namespace {

// Seconds libpq waits for a server to answer, unless the URI says otherwise.
constexpr const char* kConnectTimeout = "5";
constexpr const char* kUserTimeoutMs = "10000";

struct FinishConn {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, FinishConn>;
using ResultPtr = std::unique_ptr<PGresult, ClearResult>;

std::string first_line(const char* text) {
    std::string s = text ? text : "";
    if (const auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
    return s;
}

void quiet(void*, const char*) {}  // "relation exists, skipping" and such are no news

ConnPtr connect(const std::string& uri) {
    // The URI comes last, so what it says wins over these defaults. Over TCP a server that
    // stops answering mid-statement is given up after kUserTimeoutMs, so no write waits forever.
    const char* keys[] = {"connect_timeout", "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                          "client_encoding", "application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeout, kUserTimeoutMs, "5", "2", "UTF8", "iicadj", uri.c_str(), nullptr};
    ConnPtr conn(PQconnectdbParams(keys, values, 1));
    if (conn) PQsetNoticeProcessor(conn.get(), quiet, nullptr);
    return conn;
}

// Whether a failed connection is the server being away (down, starting, out of reach), to be
// tried again later; anything else (a refusal, a wrong option) is a wrong target.
bool server_away(PGconn* conn) {
    if (PQconnectionNeedsPassword(conn)) return false;
    const std::string message = PQerrorMessage(conn);
    static constexpr const char* kAway[] = {
        "Connection refused", "No such file or directory", "timeout expired", "Connection timed out",
        "could not translate host name", "Network is unreachable", "No route to host", "Connection reset",
        "server closed the connection", "the database system is", "too many clients", "Host is down",
        "Temporary failure in name resolution"};
    for (const char* away : kAway)
        if (message.find(away) != std::string::npos) return true;
    return false;
}

class PgDatabase final : public Database {
public:
    PgDatabase(std::string uri, ConnPtr conn) : uri_(std::move(uri)), conn_(std::move(conn)) {}

    SqlResult exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        SqlResult result;
        if (!connected()) {
            result.connection_lost = true;
            result.error = "not connected";
            return result;
        }
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const SqlValue& v : params) values.push_back(v ? v->c_str() : nullptr);
        const std::string text(sql);
        ResultPtr res(PQexecParams(conn_.get(), text.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            result.error = first_line(res ? PQresultErrorMessage(res.get()) : PQerrorMessage(conn_.get()));
            if (result.error.empty()) result.error = first_line(PQerrorMessage(conn_.get()));
            result.connection_lost = PQstatus(conn_.get()) != CONNECTION_OK;
            return result;
        }
        const int rows = PQntuples(res.get());
        const int columns = PQnfields(res.get());
        result.rows.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res.get(), r, c)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(std::string(PQgetvalue(res.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(res.get(), r, c))));
                }
            }
            result.rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(res.get());
        result.changes = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
        result.ok = true;
        return result;
    }

    bool table_exists(std::string_view name) override {
        // Read from the catalogue as a query, not through to_regclass: that answers from the
        // session's cache, which a table another session made a moment ago may not be in yet.
        const SqlResult r = exec(
            "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.relname = $1 AND n.nspname = ANY (current_schemas(false)))",
            {std::string(name)});
        return r.ok && !r.rows.empty() && r.rows[0][0] == std::optional<std::string>("t");
    }

    bool connected() const override { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

    bool reconnect() override {
        conn_ = connect(uri_);
        return connected();
    }

    const char* begin_write() const override { return "BEGIN"; }
    // Two stations making the tables at once would trip over each other in the catalogue.
    const char* schema_lock() const override { return "SELECT pg_advisory_xact_lock(7226380431)"; }
    const char* claims_lock() const override { return "SELECT pg_advisory_xact_lock(7226380432)"; }
    Dialect dialect() const override { return Dialect::Postgres; }

private:
    std::string uri_;
    ConnPtr conn_;
};

}  // namespace

DatabaseOpened open_postgres(const std::string& uri) {
    const std::string shown = redact_target(uri);
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &err);
    if (options == nullptr) {
        const std::string why = err ? first_line(err) : "cannot be read";
        PQfreemem(err);
        return {nullptr, shown + ": " + why};
    }
    PQconninfoFree(options);
    ConnPtr conn = connect(uri);
    if (!conn) return {nullptr, shown + ": no memory for a connection"};
    if (PQstatus(conn.get()) != CONNECTION_OK && !server_away(conn.get())) {
        if (PQconnectionNeedsPassword(conn.get()))
            return {nullptr, shown + ": the server asks for a password (give it in ~/.pgpass or PGPASSWORD)"};
        return {nullptr, shown + ": " + first_line(PQerrorMessage(conn.get()))};
    }
    DatabaseOpened opened;
    opened.db = std::make_unique<PgDatabase>(uri, std::move(conn));
    opened.remote = true;
    return opened;
}

}  // namespace records
