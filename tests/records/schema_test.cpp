// The records as a database administrator meets them: typed columns on PostgreSQL, brought
// there from the first schema with every row, and the units view on both backends.
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

// The first schema's tables, as the first program made them: every column text.
constexpr const char* kVersion1[] = {
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "INSERT INTO schema_version (version) VALUES (1)",
    "CREATE TABLE sessions (id TEXT PRIMARY KEY, started TEXT NOT NULL, station TEXT NOT NULL, operator TEXT NOT NULL,"
    " program_version TEXT NOT NULL, bus TEXT NOT NULL, model_file TEXT, model_sha256 TEXT)",
    "CREATE TABLE session_ends (session TEXT PRIMARY KEY, ended TEXT NOT NULL)",
    "CREATE TABLE events (id TEXT PRIMARY KEY, session TEXT NOT NULL, seq INTEGER NOT NULL, time TEXT NOT NULL,"
    " unit TEXT, model TEXT, action TEXT NOT NULL, result TEXT NOT NULL, details TEXT NOT NULL, UNIQUE (session, seq))",
    "CREATE TABLE outcomes (event TEXT PRIMARY KEY, time TEXT NOT NULL, result TEXT NOT NULL, details TEXT NOT NULL)",
    "CREATE TABLE claims (serial TEXT NOT NULL, claim INTEGER NOT NULL, unit TEXT, model TEXT, station TEXT NOT NULL,"
    " operator TEXT NOT NULL, session TEXT NOT NULL, time TEXT NOT NULL, PRIMARY KEY (serial, claim))",
    "CREATE TABLE claim_results (serial TEXT NOT NULL, claim INTEGER NOT NULL, result TEXT NOT NULL, reason TEXT,"
    " time TEXT NOT NULL, PRIMARY KEY (serial, claim))",
    "CREATE INDEX events_unit ON events (unit, time)",
    "CREATE INDEX events_model ON events (model, time)",
    "CREATE INDEX events_time ON events (time)",
    "CREATE INDEX sessions_station ON sessions (station)",
    "CREATE INDEX claims_time ON claims (time)",
};

// A failed statement is reported with its SQL but does not stop the test: EXPECT_TRUE only records
// the failure, and the result goes back to the caller whether it is ok or not.
SqlResult must(Database& db, const std::string& sql, const std::vector<SqlValue>& params = {}) {
    SqlResult r = db.exec(sql, params);
    EXPECT_TRUE(r.ok) << sql << ": " << r.error;
    return r;
}

// Gives the first column of the first row as text. A failed query, no rows and a NULL all become
// "(none)", so a comparison fails with a readable value and no empty optional is dereferenced.
std::string one(Database& db, const std::string& sql) {
    const SqlResult r = must(db, sql);
    return r.ok && !r.rows.empty() && r.rows[0][0] ? *r.rows[0][0] : "(none)";
}

// Builds the first schema by hand, opens the store on it once so that it is brought forward, then
// looks at the same database over a plain connection. The first half checks what the store reads
// back, the second what an administrator's own SQL can do with the new types.
TEST(SchemaMigration, AVersionOneServerGetsTypedColumnsAndKeepsEveryRow) {
    Target target(BackendKind::Postgres);
    // The ids are real UUIDs because their columns turn from text into uuid, a type that takes no
    // other text.
    const std::string session = new_uuid(), unit_event = new_uuid(), old_event = new_uuid();
    // One time serves nearly every row. It is compared as text after the round trip through a
    // timestamp column, and it has to be recent for the one-day query further down.
    const std::string now = now_utc();
    {
        // A plain connection is used here because Store::open would make the current schema. The
        // block closes it before the store opens the same database.
        DatabaseOpened raw = open_backend(target.target());
        ASSERT_TRUE(raw.db) << raw.error;
        for (const char* sql : kVersion1) must(*raw.db, sql);
        // The eight parameters are id, session, seq, time, unit, action, result and details; the
        // model is fixed between unit and action.
        const std::string insert_event = "INSERT INTO events VALUES ($1, $2, $3, $4, $5, 'M.SFD', $6, $7, $8)";
        must(*raw.db, "INSERT INTO sessions VALUES ($1, $2, 'line-1', 'ada', '0.1', 'simulated', NULL, NULL)",
             {session, now});
        // The event itself stays "incomplete"; its failure stands in the outcomes row below. The
        // details hold the number 27001 beside its text form, so the view can give a serial to
        // calculate with.
        must(*raw.db, insert_event,
             {unit_event, session, "1", now, "L27-1", "unit", "incomplete",
              R"({"code":"L27-1","serial":27001,"serial_text":"27001","claim":1,"rework":false})"});
        // Stored second, with seq 2, but dated 2020, so it must be listed first. The title holds
        // the JSON escape for a NUL, which a text column takes as six ordinary characters and
        // jsonb refuses. The unit is a backslash and a zero, no NUL, and must not upset the
        // conversion.
        must(*raw.db, insert_event,
             {old_event, session, "2", "2020-05-01T10:00:00.000Z", "U\\0", "model-save", "ok",
              R"({"title":"nul\u0000inside"})"});
        must(*raw.db, "INSERT INTO outcomes VALUES ($1, $2, 'failed', $3)",
             {unit_event, now, R"({"verdict":"verify failed","reason":"verify failed: 2 bytes"})"});
        must(*raw.db, "INSERT INTO claims VALUES ('27001', 1, 'L27-1', 'M.SFD', 'line-1', 'ada', $1, $2)",
             {session, now});
        must(*raw.db, "INSERT INTO claim_results VALUES ('27001', 1, 'failed', 'verify failed', $1)", {now});
        must(*raw.db, "INSERT INTO session_ends VALUES ($1, $2)", {session, now});
    }
    {
        // Opening the store is what runs the migration; no separate call is made.
        StoreOpened opened = target.open();
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_EQ(opened.store->schema_version(), kSchemaVersion);
        const auto events = opened.store->list({});
        ASSERT_TRUE(events.value) << events.error;
        ASSERT_EQ(events.value->size(), 2u);
        EXPECT_EQ((*events.value)[0].id, old_event);
        EXPECT_EQ((*events.value)[0].time, "2020-05-01T10:00:00.000Z") << "times read back in the records' form";
        // The three bytes are U+FFFD in UTF-8, the replacement character that takes the place of
        // the NUL, so the row is kept and not dropped.
        EXPECT_EQ((*events.value)[0].details["title"], "nul\xEF\xBF\xBDinside") << "jsonb holds no NUL";
        EXPECT_EQ((*events.value)[1].time, now);
        // The event was inserted as "incomplete", so Failed shows that the listing takes the
        // result from the outcomes row.
        EXPECT_EQ((*events.value)[1].result, Result::Failed);
        const auto found = opened.store->find_session(session);
        ASSERT_TRUE(found.value) << found.error;
        EXPECT_EQ(found.value->session.started, now);
        EXPECT_EQ(found.value->session.ended, std::optional<std::string>(now));
    }
    DatabaseOpened raw = open_backend(target.target());
    ASSERT_TRUE(raw.db) << raw.error;
    Database& db = *raw.db;
    EXPECT_EQ(one(db, "SELECT count(*) FROM schema_version WHERE version = 1"), "1") << "the first version's row kept";
    // The types are spelled as information_schema reports them, for example "timestamp with time
    // zone" and not the short name timestamptz.
    const struct {
        const char* table;
        const char* column;
        const char* type;
    } types[] = {
        {"sessions", "id", "uuid"},           {"sessions", "started", "timestamp with time zone"},
        {"events", "id", "uuid"},             {"events", "session", "uuid"},
        {"events", "seq", "bigint"},          {"events", "time", "timestamp with time zone"},
        {"events", "details", "jsonb"},       {"outcomes", "event", "uuid"},
        {"outcomes", "details", "jsonb"},     {"claims", "claim", "bigint"},
        {"claims", "time", "timestamp with time zone"}, {"claim_results", "time", "timestamp with time zone"},
        {"session_ends", "ended", "timestamp with time zone"},
    };
    for (const auto& t : types)
        EXPECT_EQ(one(db, std::string("SELECT data_type FROM information_schema.columns WHERE table_name = '") +
                              t.table + "' AND column_name = '" + t.column + "'"),
                  t.type)
            << t.table << "." << t.column;
    // Of the two events only the one at now is less than a day old, hence 1. On a text column
    // PostgreSQL would reject the comparison with a timestamp, and one() would give "(none)".
    EXPECT_EQ(one(db, "SELECT count(*) FROM events WHERE time > now() - interval '1 day'"), "1");
    EXPECT_EQ(one(db, "SELECT details->>'code' FROM events WHERE action = 'unit'"), "L27-1");
    // Both events belong to the one session. The join needs the same type on both sides, since
    // PostgreSQL has no equality between uuid and text.
    EXPECT_EQ(one(db, "SELECT count(*) FROM events e JOIN sessions s ON s.id = e.session"), "2");
    // Adding 1 proves the column is a number: 27001 becomes 27002.
    EXPECT_EQ(one(db, "SELECT serial_number + 1 FROM units"), "27002");
    // The short reason is the verdict, the detail is the longer text from the outcome. If either
    // were NULL the whole concatenation would be NULL and read as "(none)". NOT rework also needs
    // a real boolean.
    EXPECT_EQ(one(db, "SELECT reason || '/' || detail FROM units WHERE NOT rework"), "verify failed/verify failed: 2 bytes");
}

// A spool of the first schema holding a NUL in its details: brought forward, its rows are what
// a server's jsonb takes, and they arrive there.
TEST(SchemaMigration, AFirstSchemaSpoolIsSentToATypedServer) {
    // The open in the next block gives the server its typed tables first, so the old spool meets a
    // server that is already up to date.
    Target target(BackendKind::Postgres);
    { StoreOpened made = target.open(); ASSERT_TRUE(made.store) << made.error; }
    const std::string session = new_uuid(), event_id = new_uuid();
    {
        // The old spool is built under another name and moved into place once its connection is
        // closed, replacing any file already at the spool path.
        DatabaseOpened spool = open_sqlite(target.spool() + ".v1");
        ASSERT_TRUE(spool.db) << spool.error;
        for (const char* sql : kVersion1) must(*spool.db, sql);
        must(*spool.db, "INSERT INTO sessions VALUES ($1, '2026-01-01T08:00:00.000Z', 'st', 'op', '0', 'sim', NULL, NULL)",
             {session});
        must(*spool.db, "INSERT INTO events VALUES ($1, $2, 1, '2026-01-01T08:00:01.000Z', 'U1', NULL, 'model-save',"
                        " 'ok', $3)",
             {event_id, session, R"({"title":"a\u0000b"})"});
    }
    std::filesystem::rename(target.spool() + ".v1", target.spool());
    // This one call has two jobs: it brings the spool to the current schema, then sends its rows
    // to the server.
    StoreOpened opened = target.open();
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->state().waiting, 0) << "sent at the start";
    const auto found = opened.store->find_event(event_id);
    ASSERT_TRUE(found.value) << found.error;
    // The literal is split because b is a hex digit: unsplit, the compiler would read it as part
    // of the last escape.
    EXPECT_EQ(found.value->details["title"], "a\xEF\xBF\xBD" "b");
}

// Stations started together on a new server: one makes the tables, the others wait for it
// and find them made, none runs a step of the schema twice.
TEST(SchemaMigration, StationsStartingTogetherOnANewServerAllGetTheSchema) {
    // No store is opened before the children start, so the database has no tables and each child
    // may be the one to make them.
    Target target(BackendKind::Postgres);
    constexpr int kStations = 8;
    // The pipe is a starting gate: each child blocks reading one byte until the parent has forked
    // them all, which makes their opens overlap as far as possible.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStations; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c = 0;
            // Status 3 marks a child that never got its byte, apart from 1 for a store that did
            // not open online. Leaving by _exit keeps the child from running the parent's
            // destructors, which own the scratch directory, or the rest of the tests.
            if (::read(go[0], &c, 1) != 1) ::_exit(3);
            StoreOptions options;
            // Each station has its own spool file, so the server is the only thing they contend
            // for.
            options.spool_path = (target.dir() / ("spool" + std::to_string(i) + ".db")).string();
            // A store alone is not enough: Store::open also gives one when the server is out of
            // reach, so the exit status asks for online too.
            const StoreOpened opened = Store::open(target.target(), options);
            ::_exit(opened.store && opened.store->state().online ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    // Eight bytes in one write, one for each child, release them together.
    const std::string all(kStations, 'g');
    ASSERT_EQ(::write(go[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
    ::close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(exited_ok(status)) << status;
    }
    DatabaseOpened raw = open_backend(target.target());
    ASSERT_TRUE(raw.db) << raw.error;
    EXPECT_EQ(one(*raw.db, "SELECT max(version) FROM schema_version"), std::to_string(kSchemaVersion));
}

// A station's role may add and read rows but not change the tables: it is told who can.
TEST(SchemaMigration, ARoleThatMayNotAlterTheTablesIsToldWhoCan) {
    Target target(BackendKind::Postgres);
    // Roles belong to the whole PostgreSQL server and not to one database, so the process id keeps
    // the name apart from other runs.
    const std::string role = "station_" + std::to_string(::getpid());
    {
        DatabaseOpened raw = open_backend(target.target());
        ASSERT_TRUE(raw.db) << raw.error;
        for (const char* sql : kVersion1) must(*raw.db, sql);
        must(*raw.db, "DROP ROLE IF EXISTS " + role);
        must(*raw.db, "CREATE ROLE " + role + " LOGIN");
        // ALL TABLES covers the tables that exist at this moment, so the grant has to follow their
        // creation.
        must(*raw.db, "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + role);
    }
    // The parameter is joined with an ampersand because the target's URI already has a query part.
    const std::string as_station = target.target() + "&user=" + role;
    const StoreOpened opened = Store::open(as_station, {.spool_path = target.spool()});
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find("cannot be brought from version 1 to " + std::to_string(kSchemaVersion)),
              std::string::npos)
        << opened.error;
    EXPECT_NE(opened.error.find("as the tables' owner"), std::string::npos) << opened.error;
    // The owner opening the same database shows that the refused try left the tables fit to be
    // migrated.
    StoreOpened owner = target.open();
    EXPECT_TRUE(owner.store) << owner.error;
    DatabaseOpened raw = open_backend(target.target());
    ASSERT_TRUE(raw.db);
    // PostgreSQL will not drop a role that still holds privileges, so the grants go first.
    must(*raw.db, "DROP OWNED BY " + role);
    must(*raw.db, "DROP ROLE " + role);
}

class UnitsViewTest : public ::testing::TestWithParam<BackendKind> {
protected:
    Target target_{GetParam()};
};

// Three tries go in through the store and the view is read over a plain connection: a failure, a
// rework that passes, and a try cut off before its outcome.
TEST_P(UnitsViewTest, OneRowPerTryWithWhatItsOutcomeSaid) {
    {
        // The clock steps a second at each reading, so no two tries share a time and ORDER BY time
        // gives one fixed order.
        StoreOpened opened = target_.open({.now = SteppedTimes{day(2026, 6, 1)}});
        ASSERT_TRUE(opened.store) << opened.error;
        Store& store = *opened.store;
        ASSERT_TRUE(store.start_session(bench_session("line-4", "bo")).ok());
        store.append_event(event(kActionAdjust, "U1"), Result::Ok);  // no unit of the line
        unit_try(store, {.serial = "61", .result = ClaimResult::Failed, .reason = "verify failed", .number = 61,
                         .code = "L-61"});
        // The second try of serial 61 does not ask for rework, yet its row must say so and carry
        // claim 2, because the serial was claimed before.
        unit_try(store, {.serial = "61", .result = ClaimResult::Passed, .number = 61, .code = "L-61"});
        // Without a result unit_try stops after the intent. The view must show such a try as
        // failed, with "cut off" as the reason and no detail.
        unit_try(store, {.serial = "62", .result = std::nullopt, .number = 62, .code = "L-62"});
    }
    DatabaseOpened raw = open_backend(target_.target());
    ASSERT_TRUE(raw.db) << raw.error;
    const SqlResult r = must(*raw.db,
                             "SELECT station, operator, model, code, serial_text, serial_number, result, reason,"
                             " detail, rework, claim FROM units ORDER BY time");
    const bool pg = GetParam() == BackendKind::Postgres;
    // PostgreSQL gives booleans as t and f in text; SQLite has no boolean type and gives 1 and 0.
    const std::string yes = pg ? "t" : "1", no = pg ? "f" : "0";
    using Row = std::vector<std::string>;
    std::vector<Row> rows;
    for (const SqlRow& row : r.rows) {
        Row out;
        for (const SqlValue& v : row) out.push_back(v.value_or("NULL"));
        rows.push_back(out);
    }
    EXPECT_EQ(rows, (std::vector<Row>{
                        {"line-4", "bo", "M", "L-61", "61", "61", "failed", "verify failed",
                         "verify failed: the long story", no, "1"},
                        {"line-4", "bo", "M", "L-61", "61", "61", "passed", "NULL", "NULL", yes, "2"},
                        {"line-4", "bo", "M", "L-62", "62", "62", "failed", "cut off", "NULL", no, "1"},
                    }));
}

INSTANTIATE_TEST_SUITE_P(Backends, UnitsViewTest, ::testing::Values(BackendKind::Sqlite, BackendKind::Postgres),
                         backend_name);

}  // namespace
