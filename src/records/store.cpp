/*
 * Writes sessions, events and outcomes to a primary database, and to a local spool file when a
 * remote primary is away or refuses a record. Rows go through write, which picks the side;
 * reach_primary brings a lost server back and sends the spool before new rows go direct. online_
 * says that the primary answers, spooled_ that rows wait locally, and last_try_ spaces the
 * attempts. A store without a spool stays online throughout, so its errors go straight to the
 * caller.
 */
#include "records/store.h"

#include "records/backends.h"
#include "records/sqlite_database.h"
#include "records/stamps.h"
#include "records/target.h"
#include "records/text_codec.h"

namespace records {

namespace {

// Absent text stays NULL in the database, apart from text that is present but empty.
SqlValue coded(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return encode_text(*text);
}

// Null details are stored as an empty object, so the column holds a JSON text in either case. The
// strings are encoded in a copy because the encoding changes its argument.
std::string details_text(const nlohmann::json& details) {
    if (details.is_null()) return "{}";
    nlohmann::json stored = details;
    encode_json_strings(stored);
    // Text that is not UTF-8 cannot be JSON: such bytes become U+FFFD rather than lose the event.
    return stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Counts the tables whose rows are reported as waiting. write adds to waiting_ for the same four,
// so the two lists must change together.
std::int64_t count_waiting(Database& spool) {
    std::int64_t n = 0;
    for (const Table t : {kEvents, kOutcomes, kClaims, kClaimResults}) {
        const SqlResult r = spool.exec(std::string("SELECT count(*) FROM ") + kTables[t].name, {});
        if (r.ok && !r.rows.empty() && r.rows[0][0]) n += std::stoll(*r.rows[0][0]);
    }
    return n;
}

// Asks about every table the spool sends, not just those count_waiting counts, so rows can be left
// to send while the waiting count is 0.
bool spool_empty(Database& spool) {
    for (std::size_t t = 0; t < kTableCount; ++t) {
        if (!spool_sends(static_cast<Table>(t))) continue;
        const SqlResult r = spool.exec(std::string("SELECT count(*) FROM ") + kTables[t].name, {});
        if (r.ok && !r.rows.empty() && r.rows[0][0] != std::optional<std::string>("0")) return false;
    }
    return true;
}

}  // namespace

StoreOpened Store::open(const std::string& target, StoreOptions options) {
    DatabaseOpened opened = open_backend(target, options.deadline);
    if (!opened.db) return {nullptr, opened.error};
    const std::string shown = redact_target(target);
    std::unique_ptr<Database> spool;
    if (opened.remote) {
        // A server may go away at any write, so a remote target is not opened without a file to
        // fall back on.
        if (options.spool_path.empty()) return {nullptr, shown + ": no spool file given for a records server"};
        DatabaseOpened local = open_sqlite(options.spool_path, options.deadline);
        if (!local.db) return {nullptr, "records spool " + local.error};
        const SchemaCheck check = ensure_schema(*local.db);
        if (!check.error.empty()) return {nullptr, "records spool " + options.spool_path + ": " + check.error};
        spool = std::move(local.db);
    }
    int version = kSchemaVersion;
    bool checked = false;
    if (opened.db->connected()) {
        const SchemaCheck check = ensure_schema(*opened.db);
        // A schema error ends the opening if the target is local or the server is still connected.
        // If the connection was lost during the check, the store starts offline and reach_primary
        // checks the schema later.
        if (!check.error.empty() && (opened.db->connected() || !opened.remote))
            return {nullptr, shown + ": " + check.error};
        checked = check.error.empty();
        if (checked) version = check.version;
    }
    auto store = std::make_unique<Store>(Made{}, std::move(opened.db), std::move(spool), shown, version,
                                         std::move(options));
    store->primary_checked_ = checked;
    store->online_ = checked || !store->spool_;
    if (!store->online_) {
        store->problem_ = "the server does not answer";
        store->last_try_ = std::chrono::steady_clock::now();
        // Remembers that the opening made the only attempt so far, so a sync right after it does
        // not wait out the same dead server again.
        store->tried_only_at_open_ = true;
    }
    if (store->spool_) {
        // Refused here, the store goes with nothing marked to send: its rows stay for their own target.
        if (std::string why = store->claim_spool(opened.identity, store->options_.take_spool); !why.empty())
            return {nullptr, why};
        // The flag and the count live only in memory, so they are taken from the file, which may
        // hold rows of an earlier run.
        store->spooled_ = !spool_empty(*store->spool_);
        store->waiting_ = count_waiting(*store->spool_);
        // A failed send does not fail the opening: the rows stay in the spool and problem_ holds
        // the reason.
        if (store->online_ && store->spooled_) store->send_spool();
    }
    return {std::move(store), ""};
}

Store::Store(Made, std::unique_ptr<Database> primary, std::unique_ptr<Database> spool, std::string shown, int version,
             StoreOptions options)
    : primary_(std::move(primary)), spool_(std::move(spool)), shown_(std::move(shown)), version_(version),
      options_(std::move(options)) {}

Store::~Store() { close(); }

std::string Store::now() const { return options_.now ? options_.now() : now_utc(); }

StoreState Store::state() { return {spool_ != nullptr, online_, waiting_, online_ ? "" : problem_}; }

// Ties the spool file to one target through the row in spool_target, and returns an empty text
// when this store may use it. Rows waiting for another target block the claim unless `take` is
// set, which readdresses them to this one.
std::string Store::claim_spool(const std::string& identity, bool take) {
    const std::string path = "records spool " + options_.spool_path;
    if (const SqlResult r = spool_->exec("CREATE TABLE IF NOT EXISTS spool_target (target TEXT NOT NULL)", {}); !r.ok)
        return path + ": " + r.error;
    const SqlResult r = spool_->exec("SELECT target FROM spool_target", {});
    if (!r.ok) return path + ": " + r.error;
    const std::optional<std::string> waits_for = r.rows.empty() ? std::nullopt : r.rows.front()[0];
    if (waits_for == identity) return "";
    if (waits_for && !spool_empty(*spool_) && !take)
        return path + " waits to be sent to " + *waits_for + ", not " + shown_ +
               ": send it there with records sync, or here with records sync --force";
    // Both statements get the same parameter. The DELETE names no $1, and the SQLite exec passes
    // over a parameter the statement does not name.
    for (const char* sql : {"DELETE FROM spool_target", "INSERT INTO spool_target (target) VALUES ($1)"})
        if (const SqlResult w = spool_->exec(sql, {identity}); !w.ok) return path + ": " + w.error;
    return "";
}

bool Store::time_to_try() const {
    // The zero time point means that no attempt has been made yet.
    if (last_try_ == std::chrono::steady_clock::time_point{}) return true;
    return std::chrono::steady_clock::now() - last_try_ >= options_.retry_interval;
}

// Returns true only when rows may go straight to the primary: it answers, its schema was checked
// and no spooled rows are left. `force` passes over the retry interval. A failure leaves its
// reason in problem_, or in the status of send_spool.
bool Store::reach_primary(bool force) {
    if (!spool_) return true;
    if (!online_) {
        if (!force && !time_to_try()) return false;
        // Set before the attempt, so one that fails also holds off the next unforced one.
        last_try_ = std::chrono::steady_clock::now();
        tried_only_at_open_ = false;
        if (!primary_->connected() && !primary_->reconnect()) {
            problem_ = "the server does not answer";
            return false;
        }
        // A server that was away at the opening has its schema checked here, before any row
        // reaches it. Until that succeeds online_ stays false.
        if (!primary_checked_) {
            const SchemaCheck check = ensure_schema(*primary_);
            if (!check.error.empty()) {
                problem_ = check.error;
                return false;
            }
            primary_checked_ = true;
        }
        online_ = true;
    }
    if (spooled_) {
        // A spool the server refused is tried again with the retry interval, not at every write.
        if (!force && !send_failed_.empty() && !time_to_try()) return false;
        last_try_ = std::chrono::steady_clock::now();
        if (!send_spool().ok()) return false;
    }
    return online_;
}

// The spool's write transaction is opened first and held over the whole send, so another process
// using the file cannot add a row that the DELETE below would remove unsent. The server commits
// before the spool does: a break between the two leaves rows in both places, not in neither.
Status Store::send_spool() {
    if (const SqlResult r = spool_->exec(spool_->begin_write(), {}); !r.ok) return {"records spool: " + r.error};
    Status status = send_tables();
    if (!status.ok()) {
        spool_->exec("ROLLBACK", {});
        problem_ = "the spool cannot be sent: " + status.error;
        send_failed_ = problem_;
        // Only a lost connection takes the store offline. A server that refused the rows stays
        // online, and send_failed_ spaces the next attempts.
        if (!primary_->connected()) online_ = false;
        return status;
    }
    send_failed_.clear();
    for (std::size_t t = 0; t < kTableCount; ++t)
        if (spool_sends(static_cast<Table>(t))) spool_->exec(std::string("DELETE FROM ") + kTables[t].name, {});
    if (const SqlResult r = spool_->exec("COMMIT", {}); !r.ok) {
        // The server has every row; the spool keeps them and sends them again, which changes nothing.
        spool_->exec("ROLLBACK", {});
        return {"records spool: " + r.error};
    }
    spooled_ = false;
    waiting_ = 0;
    return {};
}

// Every spooled row, table by table, in one transaction on the server: a send cut short
// leaves the server as it was and the spool whole.
Status Store::send_tables() {
    if (const SqlResult r = primary_->exec(primary_->begin_write(), {}); !r.ok) return {r.error};
    // An empty text means that the backend needs no separate lock, as with SQLite.
    if (*primary_->claims_lock()) {
        if (const SqlResult r = primary_->exec(primary_->claims_lock(), {}); !r.ok) {
            primary_->exec("ROLLBACK", {});
            return {r.error};
        }
    }
    // Begins empty with each attempt, as the transaction does, and is handed to every send_row of
    // it, so later rows and tables see what earlier ones put there.
    ClaimRenumbering renumbered;
    for (std::size_t t = 0; t < kTableCount; ++t) {
        if (!spool_sends(static_cast<Table>(t))) continue;
        const TableShape& shape = kTables[t];
        // Rowids normally grow with each insert, so the rows leave in the order they came.
        const SqlResult rows =
            spool_->exec(std::string("SELECT ") + shape.columns + " FROM " + shape.name + " ORDER BY rowid", {});
        if (!rows.ok) {
            primary_->exec("ROLLBACK", {});
            return {"records spool: " + rows.error};
        }
        for (const SqlRow& row : rows.rows) {
            const SqlResult w = send_row(static_cast<Table>(t), row, renumbered);
            if (!w.ok) {
                primary_->exec("ROLLBACK", {});
                return {w.error};
            }
        }
    }
    if (const SqlResult r = primary_->exec("COMMIT", {}); !r.ok) return {r.error};
    return {};
}

Status Store::sync() {
    if (!spool_) return {};
    // A server that did not answer the opening a moment ago is not waited for a second time.
    const bool just_tried = !online_ && !time_to_try() && tried_only_at_open_;
    if (just_tried || !reach_primary(true)) {
        // Still online after the failure means that the server answers but the rows did not go
        // through; otherwise it was not reached. The two messages keep these cases apart.
        if (online_)
            return {"the records server " + shown_ + " refused the spool (" + problem_ + "); " +
                    std::to_string(waiting_) + " waiting in the spool"};
        return {"the records server " + shown_ + " cannot be reached (" + problem_ + "); " +
                std::to_string(waiting_) + " waiting in the spool"};
    }
    return {};
}

StoreState Store::check() {
    if (!spool_) return state();
    // With nothing spooled, a trivial query is enough to notice a dead connection. An error on a
    // live connection does not count as the server being away.
    if (online_ && !spooled_) {
        const SqlResult r = primary_->exec("SELECT 1", {});
        if (!r.ok && r.connection_lost) {
            online_ = false;
            problem_ = "the server went away: " + r.error;
            last_try_ = std::chrono::steady_clock::now();
        }
        return state();
    }
    // An offline server is tried at once, while a spool that an online server refused waits for
    // its retry interval.
    reach_primary(!online_);
    return state();
}

// Tries the primary and falls back on the spool. A lost connection spools any row, but a refusal
// by a live server is returned to the caller for Keep::Intent and spooled for Keep::Record.
Status Store::write(Table table, const std::vector<SqlValue>& params, Keep keep) {
    use_deadline(false);
    if (spool_ && (!online_ || spooled_)) reach_primary(false);
    // While older rows wait in the spool, new ones join them there rather than overtake them on
    // the way to the server.
    if (online_ && !(spool_ && spooled_)) {
        const SqlResult r = primary_->exec(insert_sql(table), params);
        if (r.ok) return {};
        if (!spool_ || (!r.connection_lost && keep == Keep::Intent)) return {shown_ + ": " + r.error};
        if (r.connection_lost) {
            online_ = false;
            problem_ = "the server went away: " + r.error;
        } else {
            problem_ = "the server refused a record: " + r.error;
            send_failed_ = problem_;
        }
        last_try_ = std::chrono::steady_clock::now();
    }
    const SqlResult r = spool_->exec(insert_sql(table), params);
    if (!r.ok) return {"records spool " + options_.spool_path + ": " + r.error};
    spooled_ = true;
    // Adds the rows really inserted, so an insert that changes nothing leaves the count alone.
    if (table == kEvents || table == kOutcomes || table == kClaims || table == kClaimResults) waiting_ += r.changes;
    return {};
}

Status Store::start_session(SessionInfo info) {
    if (session_open_) return {"a records session is already open"};
    // The id and the times are the store's own: whatever the caller put in these fields is
    // replaced.
    info.id = new_uuid();
    info.started = now();
    info.ended.reset();
    const Status s = write(kSessions,
                           {info.id, info.started, encode_text(info.station), encode_text(info.operator_name),
                            encode_text(info.program_version), encode_text(info.bus), coded(info.model_file),
                            coded(info.model_sha256)},
                           Keep::Intent);
    if (!s.ok()) return s;
    // Reached only once the row is written, so a failed start leaves no session open and can be
    // tried again.
    session_ = std::move(info);
    session_open_ = true;
    next_seq_ = 1;
    return {};
}

Status Store::close() {
    Status status;
    if (session_open_) {
        // Cleared before the write, so a second call, such as the destructor's after an explicit
        // close, writes no second end even if the first one failed.
        session_open_ = false;
        status = write(kSessionEnds, {session_.id, now()}, Keep::Record);
    }
    // A server found away a moment ago is not waited for again on the way out: the spool
    // keeps what waits for the next run or records sync.
    if (spool_ && spooled_) reach_primary(false);
    return status;
}

EventWritten Store::append_event(const NewEvent& event, Result result) {
    if (!session_open_) return {"", "no records session is open"};
    if (event.action.empty()) return {"", "an event needs an action"};
    EventWritten written{new_uuid(), ""};
    // The number is used up even if the write fails: a session's numbers may have gaps but do not
    // repeat.
    const std::int64_t seq = next_seq_++;
    // An incomplete event announces something still to be done, so a refusal by the server must
    // reach the caller. A finished one has already happened and is spooled instead.
    const Status s = write(kEvents, {written.id, session_.id, std::to_string(seq), now(), coded(event.unit),
                                     coded(event.model), encode_text(event.action), std::string(result_text(result)),
                                     details_text(event.details)},
                           result == Result::Incomplete ? Keep::Intent : Keep::Record);
    written.error = s.error;
    return written;
}

EventWritten Store::begin_event(const NewEvent& event) { return append_event(event, Result::Incomplete); }

// Adds an outcome row that points at the event and leaves the event's own row as it was. Only the
// form of the id is checked here, and no session need be open.
Status Store::end_event(const std::string& event_id, Result result, const nlohmann::json& details) {
    if (result == Result::Incomplete) return {"an outcome cannot be incomplete"};
    if (!looks_like_uuid(event_id)) return {"no event " + event_id};
    return write(kOutcomes, {event_id, now(), std::string(result_text(result)), details_text(details)}, Keep::Record);
}

// Reads and writes share the primary's connection, so each sets its own deadline before it starts.
// With equal deadlines there is nothing to switch.
void Store::use_deadline(bool reading) {
    if (options_.read_deadline == options_.deadline) return;
    primary_->set_deadline(reading ? options_.read_deadline : options_.deadline);
}

// Sends the spool first, so a reader sees this station's waiting rows too. The spool is not
// offered in the server's place: on failure the result is null and `error` is set. The store keeps
// ownership of the database it returns.
Database* Store::reader(std::string& error) {
    if (reach_primary(true)) {
        use_deadline(true);
        return primary_.get();
    }
    error = "the records server " + shown_ + " cannot be reached";
    return nullptr;
}

}  // namespace records
