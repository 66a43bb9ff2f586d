#pragma once
// The records' tables, made on first use and brought forward one version at a time. Every row
// is only ever inserted: an event's outcome and a session's end are rows of their own, so a
// line's database role needs no more than INSERT and SELECT.
#include <cstddef>
#include <string>

#include "records/database.h"

namespace records {

inline constexpr int kSchemaVersion = 3;

// Every table a store writes, with its columns: a write is one row of one of them, and a spool
// sends its rows table by table in this order, each table's in the order they were written.
struct TableShape {
    const char* name;
    const char* columns;
    std::size_t count;
};
// holders: who runs a session that claims serials (host, boot, process), so another run can
// tell whether it lives; claim_keys: what a PC reads of a claimed serial (vendor and product,
// serial number); beats: a claiming session's signs of life, written only to a server;
// collisions: a claim from a spool that found its serial passed on the server already, kept
// under the next claim number. A spool also keeps block_passes, its own memory of the offline
// block's passed serials, which is never sent.
enum Table : std::size_t {
    kSessions, kEvents, kOutcomes, kSessionEnds, kClaims, kClaimResults,
    kHolders, kClaimKeys, kBeats, kCollisions, kBlockPasses, kTableCount
};
inline constexpr TableShape kTables[kTableCount] = {
    {"sessions", "id, started, station, operator, program_version, bus, model_file, model_sha256", 8},
    {"events", "id, session, seq, time, unit, model, action, result, details", 9},
    {"outcomes", "event, time, result, details", 4},
    {"session_ends", "session, ended", 2},
    {"claims", "serial, claim, unit, model, station, operator, session, time", 8},
    {"claim_results", "serial, claim, result, reason, time", 5},
    {"holders", "session, host, boot, pid, process_start", 5},
    {"claim_keys", "serial, claim, product, serial_number", 4},
    {"beats", "session, time", 2},
    {"collisions", "serial, claim, spooled_claim, session, found, note", 6},
    {"block_passes", "product, serial, serial_number, time", 4},
};
// The tables a spool sends; the rest are the server's own (beats, collisions) or the spool's.
constexpr bool spool_sends(Table table) { return table < kBeats; }
// The statement that writes one row of a table; a row already there (same id) is left as it is.
const std::string& insert_sql(Table table);

struct SchemaCheck {
    int version = 0;
    std::string error;  // the reason the database cannot be used
};

// Makes the tables in a database that has none, migrates an older one, refuses a newer one.
SchemaCheck ensure_schema(Database& db);

}  // namespace records
