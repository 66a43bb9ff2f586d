#pragma once
// The records' tables, made on first use and brought forward one version at a time. Every row
// is only ever inserted: an event's outcome and a session's end are rows of their own, so a
// line's database role needs no more than INSERT and SELECT.
#include <cstddef>
#include <string>

#include "records/database.h"

namespace records {

inline constexpr int kSchemaVersion = 2;

// Every table a store writes, with its columns: a write is one row of one of them, and a spool
// sends its rows table by table in this order, each table's in the order they were written.
struct TableShape {
    const char* name;
    const char* columns;
    std::size_t count;
};
enum Table : std::size_t { kSessions, kEvents, kOutcomes, kSessionEnds, kClaims, kClaimResults, kTableCount };
inline constexpr TableShape kTables[kTableCount] = {
    {"sessions", "id, started, station, operator, program_version, bus, model_file, model_sha256", 8},
    {"events", "id, session, seq, time, unit, model, action, result, details", 9},
    {"outcomes", "event, time, result, details", 4},
    {"session_ends", "session, ended", 2},
    {"claims", "serial, claim, unit, model, station, operator, session, time", 8},
    {"claim_results", "serial, claim, result, reason, time", 5},
};
// The statement that writes one row of a table; a row already there (same id) is left as it is.
const std::string& insert_sql(Table table);

struct SchemaCheck {
    int version = 0;
    std::string error;  // the reason the database cannot be used
};

// Makes the tables in a database that has none, migrates an older one, refuses a newer one.
SchemaCheck ensure_schema(Database& db);

}  // namespace records
