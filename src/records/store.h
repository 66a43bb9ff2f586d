#pragma once
// The records store: one session of the program, its events, the listings and the production
// line's serials, on the backend the target names. A remote target keeps a local spool: while
// the server cannot be reached, what would be written goes to the spool, and it is sent in
// order, once, when the server answers again (at the next write, at close and on sync).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/database.h"
#include "records/records.h"
#include "records/schema.h"

namespace records {

inline constexpr std::chrono::milliseconds kDefaultReadDeadline{60000};

struct StoreOptions {
    std::string spool_path;  // the local spool of a remote target (required for one)
    // How long, at least, between two tries to reach a server that is away at a write; close
    // and sync always try.
    std::chrono::milliseconds retry_interval{10000};
    std::function<std::string()> now;  // the time, UTC ISO 8601; the system clock when empty
    // How long one call to the records may take: connecting, one statement, each statement
    // of a spool being sent, a wait for a file another process holds locked.
    std::chrono::milliseconds deadline = kDefaultCallDeadline;
    // For the listings and the report: a query over a shift's records may take longer than
    // a write. A station, which must never wait long, gives its own (the deadline's).
    std::chrono::milliseconds read_deadline = kDefaultReadDeadline;
    // A spool holding rows for another target is refused unless this is set; then its rows
    // are sent to this target.
    bool take_spool = false;
};

struct Status {
    std::string error;
    bool ok() const { return error.empty(); }
};

struct EventWritten {
    std::string id;     // the event's id, also when it went to the spool
    std::string error;
    bool ok() const { return error.empty(); }
};

template <typename T>
struct Read {
    std::optional<T> value;  // nothing and no error: not found
    std::string error;
};

class Store;
struct StoreOpened {
    std::unique_ptr<Store> store;
    std::string error;  // one line, the target shown without a password
};

class Store {
    struct Made {};  // only open makes a store

public:
    Store(Made, std::unique_ptr<Database> primary, std::unique_ptr<Database> spool, std::string shown, int version,
          StoreOptions options);
    // Opens the target: a bad one is refused here, with the reason.
    static StoreOpened open(const std::string& target, StoreOptions options = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& shown_target() const { return shown_; }
    int schema_version() const { return version_; }
    StoreState state();

    // The session all later events belong to; its id and start time are made here.
    Status start_session(SessionInfo info);
    const std::string& session_id() const { return session_.id; }
    const SessionInfo& session() const { return session_; }
    // A new operator takes over the station: the session ends and one like it begins, under
    // the new name.
    Status change_operator(const std::string& operator_name);
    // Ends the session and sends what waits; the destructor does it too.
    Status close();

    // An event with its result, written at once.
    EventWritten append_event(const NewEvent& event, Result result);
    // An intent, written before the work begins (it reads as incomplete), and its outcome.
    EventWritten begin_event(const NewEvent& event);
    Status end_event(const std::string& event_id, Result result, const nlohmann::json& details = {});

    // Sends what waits in the spool, if the server answers.
    Status sync();
    // Asks the server whether it still answers (offline: tries to reach it and sends what
    // waits), within the deadline; an idle station calls it every few seconds.
    StoreState check();

    // The events the filter lets through, in time order, one at a time until visit says false:
    // memory stays the same however many there are.
    Status each_event(const Filter& filter, const std::function<bool(const EventRow&)>& visit);
    Read<std::vector<EventRow>> list(const Filter& filter);
    Read<SessionView> find_session(const std::string& id);
    Read<EventRow> find_event(const std::string& id);

    // Claims a serial for a unit, in one transaction with every other station's claims: the
    // serial text and the serial number are each checked and claimed at once.
    Reservation reserve_serial(const ReserveRequest& request);
    Status finish_serial(const std::string& serial, std::int64_t claim, ClaimResult result,
                         const std::string& reason = "");
    // A sign of life of this session's run, for whoever finds its claim; written to the
    // server only (never spooled), at most once every kBeatSeconds. False when it could not be
    // written (the server is away): the run cannot show it lives.
    bool beat();
    // This station's units, newest first, as the records have them: code, serial, result.
    struct StationUnit {
        std::string time;
        std::string code;
        std::string serial;
        std::optional<ClaimResult> result;
        std::string reason;
    };
    Read<std::vector<StationUnit>> station_units(const std::string& station, std::size_t count);
    Read<Report> report(const ReportQuery& query);

private:
    std::string now() const;
    // What a row is to the work it stands for. An intent (a session, a write about to start,
    // a serial claimed) the server refuses is not written anywhere, so the work does not
    // start; a record of what was done that the server refuses waits in the spool.
    enum class Keep { Intent, Record };
    // Writes one row: to the primary while it answers and nothing waits, to the spool otherwise.
    Status write(Table table, const std::vector<SqlValue>& params, Keep keep);
    // Whether it is time to try a server that is away again.
    bool time_to_try() const;
    // The spool made this target's, or the reason it waits for another.
    std::string claim_spool(const std::string& identity, bool take);
    // Tries the server again when it is time (or when forced), sending what waits first.
    bool reach_primary(bool force);
    Status send_spool();
    Status send_tables();
    Database* reader(std::string& error);
    // The primary's deadline for what comes next: a write's, or (reading) the listings'.
    void use_deadline(bool reading);
    // The production line's parts of the above.
    // A spool's claims that found their serial's number taken on the server: (serial, claim
    // in the spool) to the claim number each got there.
    struct ClaimRenumbering {
        std::map<std::pair<std::string, std::string>, std::string> claims;
    };
    SqlResult send_row(Table table, const SqlRow& row, ClaimRenumbering& renumbered);
    SqlResult record_number_collision(const SqlRow& key);
    Reservation reserve_online(const ReserveRequest& request);
    Reservation reserve_offline(const ReserveRequest& request);
    ClaimHolder holder_of(Database& db, const std::string& session, const std::string& station,
                          const std::string& since);
    Status write_holder();

    std::unique_ptr<Database> primary_;
    std::unique_ptr<Database> spool_;  // remote targets only
    std::string shown_;
    int version_ = 0;
    StoreOptions options_;
    bool online_ = true;
    bool primary_checked_ = false;  // the server's schema was found usable
    bool spooled_ = false;          // the spool holds rows to send
    std::int64_t waiting_ = 0;      // of them, the events, outcomes and claims
    std::string problem_;           // why the server was last not usable
    std::string send_failed_;       // why the server last refused what waits ("" when it took it)
    std::chrono::steady_clock::time_point last_try_{};
    bool tried_only_at_open_ = false;  // the one try so far was the opening's
    SessionInfo session_;
    bool session_open_ = false;
    std::int64_t next_seq_ = 1;
    bool holder_written_ = false;
    std::chrono::steady_clock::time_point last_beat_{};
    // The claim of the unit in hand: what its pass tells the spool's memory of the block.
    struct OpenClaim {
        std::string serial;
        std::int64_t claim = 0;
        std::string product;
        std::optional<std::uint32_t> number;
        bool offline_block = false;
    };
    OpenClaim open_claim_;
};

}  // namespace records
