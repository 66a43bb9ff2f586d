/*
 * Brings a database to the tables this program expects and supplies the INSERT statements for
 * them. ensure_schema reads the highest recorded version, refuses a newer one, leaves a current
 * one alone and otherwise hands over to migrate. That runs the missing steps in one transaction,
 * each followed by a row with its version number, so the tables and the recorded version move
 * together.
 */
#include "records/schema.h"

#include <cstdlib>
#include <vector>

namespace records {

namespace {

// The statements that take a database from version i to i + 1: those both backends run, then
// the backend's own. The first makes version 1, its columns text on both.
struct Step {
    std::vector<const char*> both;
    std::vector<const char*> sqlite;
    std::vector<const char*> postgres;
};

// One row per try of a unit: its intent, with what its outcome said; a try without an outcome
// was cut off (a unit still being written reads so until it ends).
constexpr const char* kUnitsViewSqlite =
    "CREATE VIEW IF NOT EXISTS units AS SELECT e.time AS time, s.station AS station, s.operator AS operator,"
    " e.model AS model, e.unit AS code, json_extract(e.details, '$.serial_text') AS serial_text,"
    " json_extract(e.details, '$.serial') AS serial_number,"
    " CASE WHEN o.result = 'ok' THEN 'passed' ELSE 'failed' END AS result,"
    " CASE WHEN o.result IS NULL THEN 'cut off' WHEN o.result = 'ok' THEN NULL"
    " ELSE COALESCE(json_extract(o.details, '$.verdict'), o.result) END AS reason,"
    " json_extract(o.details, '$.reason') AS detail,"
    " CASE WHEN json_extract(e.details, '$.rework') THEN 1 ELSE 0 END AS rework,"
    " json_extract(e.details, '$.claim') AS claim, e.id AS event, e.session AS session, e.seq AS seq"
    " FROM events e JOIN sessions s ON s.id = e.session LEFT JOIN outcomes o ON o.event = e.id"
    " WHERE e.action = 'unit'";
// The ->> operator yields text, so the numbers and the flag need casts; a missing key gives NULL,
// not an error. rework is a boolean here but 0 or 1 in SQLite's view. The view comes last in its
// step because it needs details as jsonb, and PostgreSQL refuses to change the type of a column
// that a view uses.
constexpr const char* kUnitsViewPostgres =
    "CREATE OR REPLACE VIEW units AS SELECT e.time AS time, s.station AS station, s.operator AS operator,"
    " e.model AS model, e.unit AS code, e.details->>'serial_text' AS serial_text,"
    " (e.details->>'serial')::bigint AS serial_number,"
    " CASE WHEN o.result = 'ok' THEN 'passed' ELSE 'failed' END AS result,"
    " CASE WHEN o.result IS NULL THEN 'cut off' WHEN o.result = 'ok' THEN NULL"
    " ELSE COALESCE(o.details->>'verdict', o.result) END AS reason,"
    " o.details->>'reason' AS detail, COALESCE((e.details->>'rework')::boolean, false) AS rework,"
    " (e.details->>'claim')::bigint AS claim, e.id AS event, e.session AS session, e.seq AS seq"
    " FROM events e JOIN sessions s ON s.id = e.session LEFT JOIN outcomes o ON o.event = e.id"
    " WHERE e.action = 'unit'";

// Entry 0 makes version 1, so the list must hold kSchemaVersion entries in order. A database that
// has recorded a version does not run that entry again; a change to the tables therefore goes in a
// new entry at the end, with kSchemaVersion raised by one.
const std::vector<Step>& migrations() {
    static const std::vector<Step> steps = {
        {{
             "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, started TEXT NOT NULL, station TEXT NOT NULL,"
             " operator TEXT NOT NULL, program_version TEXT NOT NULL, bus TEXT NOT NULL, model_file TEXT,"
             " model_sha256 TEXT)",
             "CREATE TABLE IF NOT EXISTS session_ends (session TEXT PRIMARY KEY, ended TEXT NOT NULL)",
             "CREATE TABLE IF NOT EXISTS events (id TEXT PRIMARY KEY, session TEXT NOT NULL, seq INTEGER NOT NULL,"
             " time TEXT NOT NULL, unit TEXT, model TEXT, action TEXT NOT NULL, result TEXT NOT NULL,"
             " details TEXT NOT NULL, UNIQUE (session, seq))",
             "CREATE TABLE IF NOT EXISTS outcomes (event TEXT PRIMARY KEY, time TEXT NOT NULL, result TEXT NOT NULL,"
             " details TEXT NOT NULL)",
             "CREATE TABLE IF NOT EXISTS claims (serial TEXT NOT NULL, claim INTEGER NOT NULL, unit TEXT, model TEXT,"
             " station TEXT NOT NULL, operator TEXT NOT NULL, session TEXT NOT NULL, time TEXT NOT NULL,"
             " PRIMARY KEY (serial, claim))",
             "CREATE TABLE IF NOT EXISTS claim_results (serial TEXT NOT NULL, claim INTEGER NOT NULL,"
             " result TEXT NOT NULL, reason TEXT, time TEXT NOT NULL, PRIMARY KEY (serial, claim))",
             "CREATE INDEX IF NOT EXISTS events_unit ON events (unit, time)",
             "CREATE INDEX IF NOT EXISTS events_model ON events (model, time)",
             "CREATE INDEX IF NOT EXISTS events_time ON events (time)",
             "CREATE INDEX IF NOT EXISTS sessions_station ON sessions (station)",
             "CREATE INDEX IF NOT EXISTS claims_time ON claims (time)",
         },
         {},
         {}},
        // Version 2: a listing reads the events in pages in their order; on PostgreSQL the columns
        // take their types, every row kept (version 1's details may hold \u0000, which jsonb does
        // not take: it becomes U+FFFD); both get the view of the units.
        {{
             "CREATE INDEX IF NOT EXISTS events_order ON events (time, session, seq)",
             "DROP INDEX IF EXISTS events_time",
         },
         {
             // A spool's rows go to a server whose details are jsonb: they must be what it takes.
             "UPDATE events SET details = replace(details, '\\u0000', '\\ufffd')"
             " WHERE instr(details, '\\u0000') > 0",
             "UPDATE outcomes SET details = replace(details, '\\u0000', '\\ufffd')"
             " WHERE instr(details, '\\u0000') > 0",
             kUnitsViewSqlite,
         },
         {
             "ALTER TABLE sessions ALTER COLUMN id TYPE uuid USING id::uuid,"
             " ALTER COLUMN started TYPE timestamptz USING started::timestamptz",
             "ALTER TABLE session_ends ALTER COLUMN session TYPE uuid USING session::uuid,"
             " ALTER COLUMN ended TYPE timestamptz USING ended::timestamptz",
             "ALTER TABLE events ALTER COLUMN id TYPE uuid USING id::uuid,"
             " ALTER COLUMN session TYPE uuid USING session::uuid, ALTER COLUMN seq TYPE bigint,"
             " ALTER COLUMN time TYPE timestamptz USING time::timestamptz,"
             " ALTER COLUMN details TYPE jsonb USING CASE WHEN strpos(details, '\\u0000') > 0"
             " THEN replace(details, '\\u0000', '\\ufffd') ELSE details END::jsonb",
             "ALTER TABLE outcomes ALTER COLUMN event TYPE uuid USING event::uuid,"
             " ALTER COLUMN time TYPE timestamptz USING time::timestamptz,"
             " ALTER COLUMN details TYPE jsonb USING CASE WHEN strpos(details, '\\u0000') > 0"
             " THEN replace(details, '\\u0000', '\\ufffd') ELSE details END::jsonb",
             "ALTER TABLE claims ALTER COLUMN claim TYPE bigint, ALTER COLUMN session TYPE uuid USING session::uuid,"
             " ALTER COLUMN time TYPE timestamptz USING time::timestamptz",
             "ALTER TABLE claim_results ALTER COLUMN claim TYPE bigint,"
             " ALTER COLUMN time TYPE timestamptz USING time::timestamptz",
             kUnitsViewPostgres,
         }},
        // Version 3: who holds a claim (so a live run is told from one that is over), what a PC
        // reads of a claimed serial, the holders' signs of life, the collisions a sync found and a
        // spool's memory of its offline block's passes.
        {{
             "CREATE TABLE IF NOT EXISTS holders (session TEXT PRIMARY KEY, host TEXT NOT NULL, boot TEXT NOT NULL,"
             " pid INTEGER NOT NULL, process_start TEXT NOT NULL)",
             "CREATE TABLE IF NOT EXISTS claim_keys (serial TEXT NOT NULL, claim INTEGER NOT NULL, product TEXT NOT NULL,"
             " serial_number BIGINT, PRIMARY KEY (serial, claim))",
             "CREATE INDEX IF NOT EXISTS claim_keys_number ON claim_keys (product, serial_number)",
             "CREATE TABLE IF NOT EXISTS beats (session TEXT NOT NULL, time TEXT NOT NULL, PRIMARY KEY (session, time))",
             "CREATE TABLE IF NOT EXISTS collisions (serial TEXT NOT NULL, claim INTEGER NOT NULL,"
             " spooled_claim INTEGER NOT NULL, session TEXT NOT NULL, found TEXT NOT NULL, note TEXT NOT NULL,"
             " PRIMARY KEY (serial, claim))",
             "CREATE TABLE IF NOT EXISTS block_passes (product TEXT NOT NULL, serial TEXT NOT NULL, serial_number BIGINT,"
             " time TEXT NOT NULL, PRIMARY KEY (product, serial))",
         },
         {},
         {}},
    };
    return steps;
}

// Gives 0 for a database without a recorded version and -1, with error set, when the query fails;
// callers look at error before they use the number.
int read_version(Database& db, std::string& error) {
    // Asking first keeps a missing table from becoming a failed statement, which on PostgreSQL
    // would abort the transaction migrate has open.
    if (!db.table_exists("schema_version")) return 0;
    // Each step adds a row and none is replaced, so a database taken from nothing to version 3
    // holds 1, 2 and 3, and the highest is the current one.
    const SqlResult r = db.exec("SELECT max(version) FROM schema_version", {});
    if (!r.ok) {
        error = r.error;
        return -1;
    }
    // max over an empty table still returns one row, holding NULL, so both the row and its value
    // are checked.
    if (r.rows.empty() || !r.rows[0][0]) return 0;
    return std::atoi(r.rows[0][0]->c_str());
}

std::string run(Database& db, const char* sql) {
    const SqlResult r = db.exec(sql, {});
    return r.ok ? "" : r.error;
}

// Returns the error, or an empty string on success. It relies on both backends being able to roll
// back CREATE and ALTER like any other statement.
std::string migrate(Database& db) {
    if (std::string e = run(db, db.begin_write()); !e.empty()) return e;
    std::string error;
    // An empty text means there is no separate lock to take. Where there is one, it must come
    // before the version is read, so that two runs starting together do not both apply the same
    // steps.
    if (*db.schema_lock()) error = run(db, db.schema_lock());
    // Read afresh rather than passed in: a run that waited its turn may find the work done, and
    // then the loop does nothing.
    int version = error.empty() ? read_version(db, error) : 0;
    if (error.empty() && version == 0) error = run(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // From version 1 the loop runs entries 1 and 2 and records versions 2 and 3. From a version
    // above kSchemaVersion it runs nothing, and ensure_schema refuses that database afterwards.
    for (; error.empty() && version < kSchemaVersion; ++version) {
        const Step& step = migrations()[static_cast<std::size_t>(version)];
        for (const auto* list : {&step.both, db.dialect() == Dialect::Postgres ? &step.postgres : &step.sqlite}) {
            for (const char* sql : *list)
                if (error = run(db, sql); !error.empty()) break;
            if (!error.empty()) break;
        }
        if (error.empty()) {
            // Written in the same transaction as the step's statements, so a recorded version
            // without its tables cannot be left behind.
            const SqlResult r = db.exec("INSERT INTO schema_version (version) VALUES ($1)",
                                        {std::to_string(version + 1)});
            if (!r.ok) error = r.error;
        }
    }
    if (!error.empty()) {
        // The rollback's own result is dropped so that the caller sees the error that led to it.
        run(db, "ROLLBACK");
        return error;
    }
    return run(db, "COMMIT");
}

}  // namespace

// Builds the texts on the first call, in a static that is not changed afterwards, so the
// references stay valid. table is used as the index: it must be below kTableCount, and kTables
// must keep the enum's order.
const std::string& insert_sql(Table table) {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out;
        for (const TableShape& t : kTables) {
            std::string sql = std::string("INSERT INTO ") + t.name + " (" + t.columns + ") VALUES (";
            // Placeholders count from 1: session_ends, with a count of 2, gets VALUES ($1, $2).
            // The count must match the listed columns, and the caller's values must follow their
            // order.
            for (std::size_t i = 1; i <= t.count; ++i) sql += (i > 1 ? ", $" : "$") + std::to_string(i);
            // The conflict may be on any unique key, so an event with a new id but a session and
            // seq already stored is skipped as well.
            out.push_back(sql + ") ON CONFLICT DO NOTHING");
        }
        return out;
    }();
    return statements[table];
}

SchemaCheck ensure_schema(Database& db) {
    SchemaCheck check;
    check.version = read_version(db, check.error);
    if (!check.error.empty()) return check;
    if (check.version > kSchemaVersion) {
        check.error = "the records have schema version " + std::to_string(check.version) +
                      ", newer than this program's " + std::to_string(kSchemaVersion) + ": update iicadj";
        return check;
    }
    // Returning here means a current database gets no write from this check, so a role with only
    // INSERT and SELECT can open it.
    if (check.version == kSchemaVersion) return check;
    if (std::string e = migrate(db); !e.empty()) {
        check.error = check.version == 0
                          ? "the records' tables cannot be made: " + e
                          : "the records' tables cannot be brought from version " + std::to_string(check.version) +
                                " to " + std::to_string(kSchemaVersion) + ": " + e +
                                " (open them once as the tables' owner)";
        return check;
    }
    // Another run, perhaps of a newer program, may have migrated between the first read and the
    // lock, so the version is taken from the database and tested again.
    check.version = read_version(db, check.error);
    if (check.error.empty() && check.version > kSchemaVersion)
        check.error = "the records have schema version " + std::to_string(check.version) +
                      ", newer than this program's " + std::to_string(kSchemaVersion) + ": update iicadj";
    return check;
}

}  // namespace records
