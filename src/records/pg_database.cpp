#include "records/pg_database.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "records/pq_library.h"
#include "records/target.h"

namespace records {

namespace {

using Clock = std::chrono::steady_clock;

// Over TCP the kernel gives up a link that stops taking data after this, and a silent one is
// probed by keepalives; the deadlines below bound every call whatever the kernel does.
constexpr const char* kUserTimeoutMs = "10000";
constexpr const char* kKeepalivesIdleS = "5";
constexpr const char* kKeepalivesIntervalS = "2";

// libpq messages can run over several lines and usually end in a newline, while callers want one
// line. Null reads as empty.
std::string first_line(const char* text) {
    std::string s = text ? text : "";
    if (const auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
    return s;
}

std::string seconds_text(std::chrono::milliseconds d) {
    const auto ms = d.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

void quiet(void*, const char*) {}  // "relation exists, skipping" and such are no news

// Waits until the socket is ready for what libpq asked, or the deadline. False at the deadline.
bool wait_socket(int fd, bool for_write, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // libpq sees the error itself
    }
}

class Connection {
public:
    Connection(const PqLibrary& pq, PGconn* conn) : pq_(&pq), conn_(conn) {}
    ~Connection() { reset(); }
    Connection(Connection&& other) noexcept : pq_(other.pq_), conn_(other.conn_) { other.conn_ = nullptr; }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            pq_ = other.pq_;
            conn_ = other.conn_;
            other.conn_ = nullptr;
        }
        return *this;
    }
    PGconn* get() const { return conn_; }
    explicit operator bool() const { return conn_ != nullptr; }
    void reset() {
        if (conn_ != nullptr) pq_->finish(conn_);
        conn_ = nullptr;
    }

private:
    const PqLibrary* pq_;
    PGconn* conn_;
};

struct Connected {
    Connection conn;
    bool timed_out = false;
};

// A connection made without blocking past the deadline: libpq's steps, each waited for with
// poll. The target comes last, so what it says wins over these defaults.
Connected connect(const PqLibrary& pq, const std::string& target, std::chrono::milliseconds deadline) {
    const char* keys[] = {"tcp_user_timeout", "keepalives_idle", "keepalives_interval", "client_encoding",
                          "application_name", "dbname", nullptr};
    const char* values[] = {kUserTimeoutMs, kKeepalivesIdleS, kKeepalivesIntervalS, "UTF8", "iicadj",
                            target.c_str(), nullptr};
    Connected c{Connection(pq, pq.connectStartParams(keys, values, 1)), false};
    PGconn* conn = c.conn.get();
    if (conn == nullptr || pq.status(conn) == CONNECTION_BAD) return c;
    const Clock::time_point end = Clock::now() + deadline;
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        if (!wait_socket(pq.socket(conn), step == PGRES_POLLING_WRITING, end)) {
            c.timed_out = true;
            c.conn.reset();
            return c;
        }
        step = pq.connectPoll(conn);
    }
    if (step == PGRES_POLLING_OK) {
        pq.setNoticeProcessor(conn, quiet, nullptr);
        pq.setnonblocking(conn, 1);
    }
    return c;
}

// Whether a failed connection is the server being away (down, starting, out of reach), to be
// tried again later; anything else (a refusal, a wrong option) is a wrong target.
bool server_away(const PqLibrary& pq, PGconn* conn) {
    if (pq.connectionNeedsPassword(conn)) return false;
    const std::string message = pq.errorMessage(conn);
    static constexpr const char* kAway[] = {
        "Connection refused", "No such file or directory", "timeout expired", "Connection timed out",
        "could not translate host name", "Network is unreachable", "No route to host", "Connection reset",
        "server closed the connection", "the database system is", "too many clients", "Host is down",
        "Temporary failure in name resolution"};
    for (const char* away : kAway)
        if (message.find(away) != std::string::npos) return true;
    return false;
}

// The parsed target's value of one keyword, else libpq's default for it (the environment's,
// then the built-in one).
std::string option_value(PQconninfoOption* given, PQconninfoOption* defaults, const char* key) {
    for (PQconninfoOption* o = given; o && o->keyword; ++o)
        if (std::string_view(o->keyword) == key && o->val && *o->val) return o->val;
    for (PQconninfoOption* o = defaults; o && o->keyword; ++o)
        if (std::string_view(o->keyword) == key && o->val && *o->val) return o->val;
    return "";
}

// The server and database a target names, written the same way for a URI and a keyword text.
std::string identity_of(const PqLibrary& pq, PQconninfoOption* given) {
    PQconninfoOption* defaults = pq.conndefaults();
    std::string host = option_value(given, defaults, "host");
    if (host.empty()) host = option_value(given, defaults, "hostaddr");
    const std::string user = option_value(given, defaults, "user");
    std::string dbname = option_value(given, defaults, "dbname");
    if (dbname.empty()) dbname = user;
    std::string port = option_value(given, defaults, "port");
    if (defaults) pq.conninfoFree(defaults);
    return "postgresql host=" + host + " port=" + port + " dbname=" + dbname + " user=" + user;
}

class PgDatabase final : public Database {
public:
    PgDatabase(const PqLibrary& pq, std::string target, Connection conn, std::chrono::milliseconds deadline)
        : pq_(pq), target_(std::move(target)), conn_(std::move(conn)), deadline_(deadline) {}

    SqlResult exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        if (!connected()) return lost("not connected");
        // Outside a transaction a statement on a connection found closed (the server restarted
        // since the last one) is sent once more on a new one: every statement the store runs
        // outside one reads, or writes a row that is left alone when it is there already.
        const bool idle = pq_.transactionStatus(conn_.get()) == PQTRANS_IDLE;
        SqlResult result = run(sql, params);
        if (result.ok || !result.connection_lost || timed_out_ || !idle) return result;
        if (!reconnect()) return result;
        return run(sql, params);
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

    bool connected() const override { return conn_ && pq_.status(conn_.get()) == CONNECTION_OK; }

    bool reconnect() override {
        conn_ = connect(pq_, target_, deadline_).conn;
        timed_out_ = false;
        return connected();
    }

    void set_deadline(std::chrono::milliseconds deadline) override { deadline_ = deadline; }

    const char* begin_write() const override { return "BEGIN"; }
    // Two stations making the tables at once would trip over each other in the catalogue.
    const char* schema_lock() const override { return "SELECT pg_advisory_xact_lock(7226380431)"; }
    const char* claims_lock() const override { return "SELECT pg_advisory_xact_lock(7226380432)"; }
    Dialect dialect() const override { return Dialect::Postgres; }

private:
    SqlResult lost(std::string why) const {
        SqlResult r;
        r.connection_lost = true;
        r.error = std::move(why);
        return r;
    }

    std::string message(const char* text) const {
        return scrub_secrets(first_line(text), target_, "the server refused the statement");
    }

    // The connection is given up: a statement that outlived its deadline leaves the
    // protocol in a state no later one can use.
    SqlResult gave_up() {
        conn_.reset();
        timed_out_ = true;
        return lost("the server did not answer within " + seconds_text(deadline_));
    }

    SqlResult run(std::string_view sql, const std::vector<SqlValue>& params) {
        timed_out_ = false;
        PGconn* conn = conn_.get();
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const SqlValue& v : params) values.push_back(v ? v->c_str() : nullptr);
        const std::string text(sql);
        if (!pq_.sendQueryParams(conn, text.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0)) {
            SqlResult r;
            r.error = message(pq_.errorMessage(conn));
            r.connection_lost = pq_.status(conn) != CONNECTION_OK;
            return r;
        }
        const Clock::time_point end = Clock::now() + deadline_;
        for (int pending = pq_.flush(conn); pending != 0; pending = pq_.flush(conn)) {
            if (pending < 0) return broken();
            if (!wait_socket(pq_.socket(conn), true, end)) return gave_up();
        }
        SqlResult result;
        bool failed = false;
        for (;;) {
            while (pq_.isBusy(conn)) {
                if (!wait_socket(pq_.socket(conn), false, end)) return gave_up();
                if (!pq_.consumeInput(conn)) return broken();
            }
            PGresult* res = pq_.getResult(conn);
            if (res == nullptr) break;
            const ExecStatusType status = pq_.resultStatus(res);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                if (!failed) result.error = message(pq_.resultErrorMessage(res));
                failed = true;
            } else if (!failed) {
                take_rows(res, result);
            }
            pq_.clear(res);
        }
        if (failed) {
            if (result.error.empty()) result.error = message(pq_.errorMessage(conn));
            result.rows.clear();
            result.connection_lost = pq_.status(conn) != CONNECTION_OK;
            return result;
        }
        result.ok = true;
        return result;
    }

    SqlResult broken() {
        SqlResult r = lost(message(pq_.errorMessage(conn_.get())));
        if (r.error.empty()) r.error = "the connection to the server broke";
        return r;
    }

    void take_rows(PGresult* res, SqlResult& result) const {
        const int rows = pq_.ntuples(res);
        const int columns = pq_.nfields(res);
        result.rows.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (pq_.getisnull(res, r, c)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(std::string(pq_.getvalue(res, r, c),
                                                 static_cast<std::size_t>(pq_.getlength(res, r, c))));
                }
            }
            result.rows.push_back(std::move(row));
        }
        const char* tuples = pq_.cmdTuples(res);
        result.changes = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    }

    const PqLibrary& pq_;
    std::string target_;
    Connection conn_;
    std::chrono::milliseconds deadline_;
    bool timed_out_ = false;
};

}  // namespace

DatabaseOpened open_postgres(const std::string& given, std::chrono::milliseconds deadline) {
    const std::string shown = redact_target(given);
    const std::string target = libpq_target(given);
    std::string why;
    const PqLibrary* pq = pq_library(why);
    if (pq == nullptr) return {nullptr, shown + ": " + why};
    char* err = nullptr;
    PQconninfoOption* options = pq->conninfoParse(target.c_str(), &err);
    if (options == nullptr) {
        // libpq's reason quotes the text it could not read, which may be the password.
        why = err ? scrub_secrets(first_line(err), target, "cannot be read as a connection string")
                  : "cannot be read as a connection string";
        if (err) pq->freemem(err);
        return {nullptr, shown + ": " + why};
    }
    const std::string identity = identity_of(*pq, options);
    pq->conninfoFree(options);
    Connected made = connect(*pq, target, deadline);
    if (!made.timed_out) {
        if (!made.conn) return {nullptr, shown + ": no memory for a connection"};
        PGconn* conn = made.conn.get();
        if (pq->status(conn) != CONNECTION_OK && !server_away(*pq, conn)) {
            if (pq->connectionNeedsPassword(conn))
                return {nullptr, shown + ": the server asks for a password (give it in ~/.pgpass or PGPASSWORD)"};
            return {nullptr, shown + ": " + scrub_secrets(first_line(pq->errorMessage(conn)), target,
                                                          "the server refused the connection")};
        }
    }
    DatabaseOpened opened;
    opened.db = std::make_unique<PgDatabase>(*pq, target, std::move(made.conn), deadline);
    opened.remote = true;
    opened.identity = identity;
    return opened;
}

}  // namespace records
