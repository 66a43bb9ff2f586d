#include "records/schema.h"

#include <cstdlib>
#include <vector>

namespace records {

namespace {

// The statements that take a database from version i to i + 1; the first makes version 1.
const std::vector<std::vector<const char*>>& migrations() {
    static const std::vector<std::vector<const char*>> steps = {
        {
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
        {
            "CREATE TABLE IF NOT EXISTS holders (session TEXT PRIMARY KEY, host TEXT NOT NULL, boot TEXT NOT NULL,"
            " pid INTEGER NOT NULL, process_start TEXT NOT NULL)",
            "CREATE TABLE IF NOT EXISTS claim_keys (serial TEXT NOT NULL, claim INTEGER NOT NULL, product TEXT NOT NULL,"
            " serial_number INTEGER, PRIMARY KEY (serial, claim))",
            "CREATE INDEX IF NOT EXISTS claim_keys_number ON claim_keys (product, serial_number)",
            "CREATE TABLE IF NOT EXISTS beats (session TEXT NOT NULL, time TEXT NOT NULL, PRIMARY KEY (session, time))",
            "CREATE TABLE IF NOT EXISTS collisions (serial TEXT NOT NULL, claim INTEGER NOT NULL,"
            " spooled_claim INTEGER NOT NULL, session TEXT NOT NULL, found TEXT NOT NULL, note TEXT NOT NULL,"
            " PRIMARY KEY (serial, claim))",
            "CREATE TABLE IF NOT EXISTS block_passes (product TEXT NOT NULL, serial TEXT NOT NULL, serial_number INTEGER,"
            " time TEXT NOT NULL, PRIMARY KEY (product, serial))",
        },
    };
    return steps;
}

int read_version(Database& db, std::string& error) {
    if (!db.table_exists("schema_version")) return 0;
    const SqlResult r = db.exec("SELECT max(version) FROM schema_version", {});
    if (!r.ok) {
        error = r.error;
        return -1;
    }
    if (r.rows.empty() || !r.rows[0][0]) return 0;
    return std::atoi(r.rows[0][0]->c_str());
}

std::string run(Database& db, const char* sql) {
    const SqlResult r = db.exec(sql, {});
    return r.ok ? "" : r.error;
}

std::string migrate(Database& db) {
    if (std::string e = run(db, db.begin_write()); !e.empty()) return e;
    std::string error;
    if (*db.schema_lock()) error = run(db, db.schema_lock());
    int version = error.empty() ? read_version(db, error) : 0;
    if (error.empty() && version == 0) error = run(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (; error.empty() && version < kSchemaVersion; ++version) {
        for (const char* sql : migrations()[static_cast<std::size_t>(version)])
            if (error = run(db, sql); !error.empty()) break;
        if (error.empty()) {
            const SqlResult r = db.exec("INSERT INTO schema_version (version) VALUES ($1)",
                                        {std::to_string(version + 1)});
            if (!r.ok) error = r.error;
        }
    }
    if (!error.empty()) {
        run(db, "ROLLBACK");
        return error;
    }
    return run(db, "COMMIT");
}

}  // namespace

const std::string& insert_sql(Table table) {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out;
        for (const TableShape& t : kTables) {
            std::string sql = std::string("INSERT INTO ") + t.name + " (" + t.columns + ") VALUES (";
            for (std::size_t i = 1; i <= t.count; ++i) sql += (i > 1 ? ", $" : "$") + std::to_string(i);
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
    if (check.version == kSchemaVersion) return check;
    if (std::string e = migrate(db); !e.empty()) {
        check.error = "the records' tables cannot be made: " + e;
        return check;
    }
    check.version = read_version(db, check.error);
    if (check.error.empty() && check.version > kSchemaVersion)
        check.error = "the records have schema version " + std::to_string(check.version) +
                      ", newer than this program's " + std::to_string(kSchemaVersion) + ": update iicadj";
    return check;
}

}  // namespace records
