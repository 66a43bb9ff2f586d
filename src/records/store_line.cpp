// The production line's part of the store: serials claimed for units and their results. A serial's claims are numbered; the number is half of the claim's key, so
// of two stations claiming the same number at once exactly one writes its row.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/os/process_identity.h"

#include "records/stamps.h"
#include "records/store.h"
#include "records/text_codec.h"

namespace records {

namespace {

// These two words are what claim_results stores. The queries in reserve_online and
// record_number_collision spell 'passed' out in their SQL text, so a change here has to be made
// there as well.
constexpr const char* kPassed = "passed";
constexpr const char* kFailed = "failed";

// One claims row joined with its result. An empty result means that no outcome is stored yet, so
// the claim's run must be looked at before anyone else may have the serial.
struct LatestClaim {
    std::int64_t claim = 0;
    std::string station;
    std::string time;
    std::string session;
    std::optional<ClaimResult> result;
};

// NULL, which the LEFT JOIN gives for a claim without a result row, and a text other than the two
// words both come out as no result. Callers then treat the claim as unfinished, which blocks a
// serial while its run lives.
std::optional<ClaimResult> result_of(const SqlValue& v) {
    if (v == std::optional<std::string>(kPassed)) return ClaimResult::Passed;
    if (v == std::optional<std::string>(kFailed)) return ClaimResult::Failed;
    return std::nullopt;
}

// The serial's latest claim, none when it has none; nothing with the error in the result.
std::optional<LatestClaim> latest_claim(Database& db, const std::string& coded_serial, SqlResult& r) {
    // The LEFT JOIN keeps a claim that has no result yet; an inner join would hide unfinished
    // claims and let the serial be handed out twice. An empty return has two meanings, so the
    // caller looks at r.ok to tell a failed query from a serial without claims.
    r = db.exec(
        "SELECT c.claim, c.station, c.time, r.result, c.session FROM claims c LEFT JOIN claim_results r"
        " ON r.serial = c.serial AND r.claim = c.claim WHERE c.serial = $1 ORDER BY c.claim DESC LIMIT 1",
        {coded_serial});
    if (!r.ok || r.rows.empty()) return std::nullopt;
    const SqlRow& row = r.rows.front();
    LatestClaim latest;
    latest.claim = row[0] ? std::stoll(*row[0]) : 0;
    latest.station = row[1] ? decode_text(*row[1]) : "";
    latest.time = stored_time(row[2].value_or(""));
    latest.result = result_of(row[3]);
    latest.session = row[4].value_or("");
    return latest;
}

// A stored time in seconds since 1970: as the store writes them (2027-01-04T08:50:27.123Z),
// or as a server prints a typed time (2027-01-04 08:50:27.123+01); nothing for other text.
std::optional<std::int64_t> stamp_seconds(const std::string& text) {
    // The parse stops after the seconds, and %n notes how many characters were used without
    // counting towards the 7 fields. For 2027-01-04T08:50:27.123Z used is 19, the place of the
    // dot, and the steps below go on from there.
    std::tm t{};
    char sep = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &sep, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &used) != 7 ||
        (sep != 'T' && sep != ' '))
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever
    // the local time zone; mktime would shift the result by the station's own zone.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    std::int64_t seconds = static_cast<std::int64_t>(timegm(&t));
    std::size_t at = static_cast<std::size_t>(used);
    if (at < text.size() && text[at] == '.')
        while (++at < text.size() && text[at] >= '0' && text[at] <= '9') {
        }
    // Minutes stay 0 when the offset has hours alone, which is why one parsed field is enough
    // below. Text that ends in Z, or has no offset, is taken as UTC.
    int hours = 0, minutes = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-') &&
        std::sscanf(text.c_str() + at + 1, "%2d:%2d", &hours, &minutes) >= 1) {
        // Local time is UTC plus the offset, so the offset is taken off again: 08:50:27+01 gives
        // 3600 and becomes 07:50:27 UTC, while 08:50:27-03:30 gives 12600 and becomes 12:20:27
        // UTC.
        const std::int64_t offset = hours * 3600 + minutes * 60;
        seconds += text[at] == '+' ? -offset : offset;
    }
    return seconds;
}

// The first ten characters of a stored time are its year, month and day. A shorter or empty text
// comes back as it is, since substr cuts at the end.
std::string date_of(const std::string& time) { return time.substr(0, 10); }

// The host is empty when holder_of found no holders row or did not look for one, as for this
// session's own claims; then the station's name stands alone.
std::string holder_text(const ClaimHolder& h) {
    std::string who = h.station;
    if (!h.host.empty()) who += " (" + h.host + ", process " + std::to_string(h.pid) + ")";
    return who;
}

// Words the refusal for a serial whose latest claim passed or is unfinished. A passed serial and
// one whose run is over are marked reworkable, so the caller may ask again with rework set; one
// that a live run holds is not. A failed claim does not come here, because reserve_online lets the
// next claim follow it without asking.
Reservation taken(const std::string& serial, const LatestClaim& held, const ClaimHolder& holder) {
    Reservation r;
    r.outcome = Reservation::Outcome::Taken;
    r.holder = holder;
    r.held_result = held.result;
    if (held.result == ClaimResult::Passed) {
        r.reason = "serial " + serial + " already passed on " + date_of(held.time) + " at " + held.station;
        r.reworkable = true;
    } else if (holder.alive) {
        r.reason = "serial " + serial + " is held by " + holder_text(holder) + " since " + held.time +
                   ", still running";
    } else {
        r.reason = "serial " + serial + " is held by " + holder_text(holder) + " since " + held.time +
                   ", not finished (its run is over)";
        r.reworkable = true;
    }
    return r;
}

// Words the refusal for a number in use under another serial text. The time is that of the pass
// when passed is set, otherwise that of the claim. Reworkable is left alone here: a rework request
// does not lift this refusal, online or offline.
Reservation number_taken(std::uint32_t number, const std::string& serial, const std::string& station,
                         const std::string& time, bool passed) {
    Reservation r;
    r.outcome = Reservation::Outcome::Taken;
    r.holder.station = station;
    r.holder.since = time;
    if (passed) {
        r.held_result = ClaimResult::Passed;
        r.reason = "serial number " + std::to_string(number) + " already passed as " + serial + " on " +
                   date_of(time) + " at " + station;
    } else {
        r.holder.alive = true;
        r.reason = "serial number " + std::to_string(number) + " is being written as " + serial + " at " + station;
    }
    return r;
}

// Zero counts as no number and is stored as NULL. NULL equals nothing in SQL, so claims without a
// number do not collide with each other.
SqlValue number_value(const std::optional<std::uint32_t>& n) {
    if (!n || *n == 0) return std::nullopt;
    return std::to_string(*n);
}

// Ends a transaction that went wrong and hands on its result.
SqlResult rolled_back(Database& db, SqlResult r) {
    // The outcome of ROLLBACK is dropped on purpose, so that the caller reports the error that
    // broke the transaction. On a lost connection the ROLLBACK may fail too, and r still carries
    // connection_lost for went_away.
    db.exec("ROLLBACK", {});
    return r;
}

}  // namespace

// Decides whether the run behind an unfinished claim still lives. It asks in order: is it this
// session, is it this process, does the operating system know the process, and last, how long ago
// was its latest sign of life. The caller gets alive unset for a run that is over.
ClaimHolder Store::holder_of(Database& db, const std::string& session, const std::string& station,
                             const std::string& since) {
    ClaimHolder h;
    h.station = station;
    h.since = since;
    // The claim's own time is the first sign of life, so a run that has not yet written a beat is
    // judged from when it claimed.
    h.last_sign = since;
    // Units of one session, and of one process, run one after the other: an unfinished claim
    // of this session or process is of a unit that has ended.
    if (session == session_.id) return h;
    const SqlResult who = db.exec("SELECT host, boot, pid, process_start FROM holders WHERE session = $1", {session});
    const SqlResult beat = db.exec("SELECT max(time) FROM beats WHERE session = $1", {session});
    // An unreadable beat counts as 0 and so cannot replace the claim's time; a readable beat
    // replaces it when it is later.
    if (beat.ok && !beat.rows.empty() && beat.rows[0][0] &&
        stamp_seconds(*beat.rows[0][0]).value_or(0) > stamp_seconds(h.last_sign).value_or(0))
        h.last_sign = *beat.rows[0][0];
    // Without a holders row, or when its query fails, the process cannot be asked about, and the
    // beats below decide alone.
    if (who.ok && !who.rows.empty()) {
        const SqlRow& row = who.rows.front();
        ProcessIdentity id;
        id.host = decode_text(row[0].value_or(""));
        id.boot = row[1].value_or("");
        id.pid = row[2] ? std::stoll(*row[2]) : 0;
        id.start = row[3].value_or("");
        h.host = id.host;
        h.pid = id.pid;
        // The same process can have had an earlier session, since change_operator starts a new
        // one. Without this test process_life would find this very process running and call its
        // own finished unit alive.
        const ProcessIdentity me = this_process();
        if (id.boot == me.boot && id.pid == me.pid && id.start == me.start) return h;
        // Running and Gone are definite answers, so beats are not consulted for them. OtherBoot
        // says nothing about the run, as a process number means something only within one boot of
        // one machine.
        switch (process_life(id)) {
            case ProcessLife::Running: h.alive = true; return h;
            case ProcessLife::Gone: return h;
            case ProcessLife::OtherBoot: break;
        }
    }
    // A run elsewhere (or before this boot) lives while it beats.
    // A time that cannot be read is no sign of death.
    const std::optional<std::int64_t> last = stamp_seconds(h.last_sign);
    const std::optional<std::int64_t> t = stamp_seconds(now());
    // Silence of exactly kHolderSilenceSeconds already counts as over. A sign of life ahead of
    // this station's clock gives a negative difference and counts as alive, which errs towards
    // refusing the serial.
    h.alive = !last || !t || *t - *last < kHolderSilenceSeconds;
    return h;
}

Status Store::change_operator(const std::string& operator_name) {
    if (!session_open_) return {"no records session is open"};
    // The copy keeps the station's details for the next session; the old session's id is still
    // needed for the row that ends it.
    SessionInfo next = session_;
    next.operator_name = operator_name;
    session_open_ = false;
    // If the end cannot be written, the old session is opened again and goes on under the old
    // operator. Once it is written there is no way back, and the status returned is that of
    // starting the next session.
    if (const Status ended = write(kSessionEnds, {session_.id, now()}, Keep::Record); !ended.ok()) {
        session_open_ = true;
        return ended;
    }
    // Holders rows are found by session id, and the new session has none yet. Without this reset
    // write_holder would skip it, and other stations could judge the new session's claims by beats
    // alone.
    holder_written_ = false;
    return start_session(std::move(next));
}

// Writes who runs this session, once per session. The flag is set on success alone, so a failed
// write is tried again at the next reservation.
Status Store::write_holder() {
    if (holder_written_) return {};
    const ProcessIdentity me = this_process();
    const Status s =
        write(kHolders, {session_.id, encode_text(me.host), me.boot, std::to_string(me.pid), me.start}, Keep::Intent);
    holder_written_ = s.ok();
    return s;
}

bool Store::beat() {
    // With a spool, a beat waits until the server answers and nothing is left to send. A target
    // without a spool has no such state, and its beat is simply tried.
    if (!session_open_ || (spool_ && (!online_ || spooled_))) return false;
    const auto t = std::chrono::steady_clock::now();
    // The default time point means that no sign of life was given yet, so the first beat is
    // written at once. Within the interval true is returned without a write, because the last sign
    // is recent enough.
    if (last_beat_ != std::chrono::steady_clock::time_point{} && t - last_beat_ < std::chrono::seconds(kBeatSeconds))
        return true;
    const SqlResult r = primary_->exec(insert_sql(kBeats), {session_.id, now()});
    // The time moves on success alone, so a failed beat is tried again at the next call and not a
    // whole interval later.
    if (r.ok) last_beat_ = t;
    return r.ok;
}

Reservation Store::reserve_serial(const ReserveRequest& request) {
    Reservation out;
    if (!session_open_) {
        out.reason = "no records session is open";
        return out;
    }
    if (request.serial.empty()) {
        out.reason = "no serial";
        return out;
    }
    // Forgets the former unit before anything can fail, so a refused reservation leaves no claim
    // in hand. A unit's result must come before the next reservation: after this line
    // finish_serial no longer knows its block, and a pass would not be remembered in the spool.
    open_claim_ = {};
    // The holder goes first, so that a station which finds the claim can look up the process
    // behind it. If it cannot be written, no serial is claimed.
    if (const Status s = write_holder(); !s.ok()) {
        out.reason = s.error;
        return out;
    }
    // reach_primary also sends what waits in the spool, so an online reservation is checked
    // against this station's own earlier claims as well.
    out = reach_primary(false) ? reserve_online(request) : reserve_offline(request);
    if (out.outcome == Reservation::Outcome::Reserved) {
        open_claim_ = {request.serial, out.claim, request.product, request.serial_number, request.offline_block};
        last_beat_ = std::chrono::steady_clock::now();  // the claim's own time is the first sign of life
    }
    return out;
}

Reservation Store::reserve_offline(const ReserveRequest& request) {
    Reservation out;
    if (!request.offline_block || !spool_) {
        out.outcome = Reservation::Outcome::Offline;
        out.reason = "the records server " + shown_ + " cannot be reached: no serial can be reserved";
        return out;
    }
    // The station's own block: no other station hands these out, so the claim may wait. What
    // the block has passed is remembered here, sent or not.
    const std::string serial = encode_text(request.serial);
    // Looks for the serial text or the number within one product, since products may use the same
    // numbers. A request without a number binds NULL, which matches no row, and the text alone
    // decides.
    const SqlResult passed = spool_->exec(
        "SELECT serial, serial_number, time FROM block_passes WHERE product = $1 AND (serial = $2 OR serial_number = $3)"
        " ORDER BY time LIMIT 1",
        {request.product, serial, number_value(request.serial_number)});
    if (!passed.ok) {
        out.reason = "records spool " + options_.spool_path + ": " + passed.error;
        return out;
    }
    if (!passed.rows.empty()) {
        const SqlRow& row = passed.rows.front();
        const std::string text = decode_text(row[0].value_or(""));
        const std::string time = row[2].value_or("");
        if (text == request.serial) {
            out = taken(request.serial, {0, session_.station, time, "", ClaimResult::Passed},
                        {session_.station, "", 0, time, time, false});
            if (request.rework) out = {};  // a confirmed rework of the block's own unit
        } else {
            // The same number passed under another text: with number 17 passed as A-17, a request
            // for A17 and 17 is refused here. The rework flag is not looked at, because this would
            // be a second unit and not the same one again.
            out = number_taken(request.serial_number.value_or(0), text, session_.station, time, true);
        }
        if (out.outcome == Reservation::Outcome::Taken) {
            out.reason += " (records offline)";
            return out;
        }
    }
    SqlResult last;
    const std::optional<LatestClaim> latest = latest_claim(*spool_, serial, last);
    // Counts from the claims in the spool alone, so the server may already have this number. If it
    // has claims 1 and 2 and the spool gives 1, send_row later stores this one as 3.
    const std::int64_t claim = latest ? latest->claim + 1 : 1;
    // The order of the values matters beyond this insert: send_row takes the claim from position
    // 1, the station from 4 and the session from 6.
    const Status s = write(kClaims, {serial, std::to_string(claim), request.unit ? SqlValue(encode_text(*request.unit)) : std::nullopt,
                                     request.model ? SqlValue(encode_text(*request.model)) : std::nullopt,
                                     encode_text(session_.station), encode_text(session_.operator_name), session_.id,
                                     now()},
                           Keep::Intent);
    // The key is written once the claim is in; otherwise k takes over the claim's error, so one
    // status covers both writes below.
    const Status k = s.ok() ? write(kClaimKeys,
                                    {serial, std::to_string(claim), request.product, number_value(request.serial_number)},
                                    Keep::Intent)
                            : s;
    out.outcome = k.ok() ? Reservation::Outcome::Reserved : Reservation::Outcome::Error;
    out.claim = claim;
    out.rework = claim > 1;
    out.reason = k.error;
    return out;
}

Reservation Store::reserve_online(const ReserveRequest& request) {
    Reservation out;
    const std::string serial = encode_text(request.serial);
    const SqlValue number = number_value(request.serial_number);
    // What every failed statement below returns through. A lost connection on a target with a
    // spool marks the server as away, starts the wait before the next try, and asks
    // reserve_offline, which can still grant a serial of the station's own block. Other errors
    // come back as they are, with nothing claimed.
    const auto went_away = [&](const SqlResult& r) {
        if (r.connection_lost && spool_) {
            online_ = false;
            problem_ = "the server went away: " + r.error;
            last_try_ = std::chrono::steady_clock::now();
            return reserve_offline(request);
        }
        Reservation e;
        e.reason = shown_ + ": " + r.error;
        return e;
    };
    // The primary may still have the longer deadline of a listing; a station waiting for its
    // serial gets the one for writes.
    use_deadline(false);
    Database& db = *primary_;
    // Every check and the claim in one transaction that the stations take in turn.
    if (SqlResult r = db.exec(db.begin_write(), {}); !r.ok) return went_away(r);
    // An empty text means that this database has no lock statement to run. The claim's key then
    // still lets one of two stations win, as the check of w.changes below shows.
    if (*db.claims_lock()) {
        if (SqlResult r = db.exec(db.claims_lock(), {}); !r.ok) return went_away(rolled_back(db, r));
    }
    // Leaves the transaction before a refusal goes out. A return that skipped this would keep the
    // lock and hold up the other stations.
    const auto refuse = [&](Reservation r) {
        db.exec("ROLLBACK", {});
        return r;
    };

    // Failed claims are left out, so a failed unit gives its number back. The request's own text
    // is left out too, because the serial's latest claim is judged further down.
    if (number) {
        // The serial number as a PC reads it: passed, or being written, under another text.
        const SqlResult same = db.exec(
            "SELECT k.serial, c.station, c.time, c.session, r.result, r.time FROM claim_keys k"
            " JOIN claims c ON c.serial = k.serial AND c.claim = k.claim"
            " LEFT JOIN claim_results r ON r.serial = k.serial AND r.claim = k.claim"
            " WHERE k.product = $1 AND k.serial_number = $2 AND k.serial <> $3"
            " AND (r.result IS NULL OR r.result = 'passed') ORDER BY c.time",
            {request.product, number, serial});
        if (!same.ok) return went_away(rolled_back(db, same));
        for (const SqlRow& row : same.rows) {
            const std::string text = decode_text(row[0].value_or(""));
            const std::string station = decode_text(row[1].value_or(""));
            const std::string claimed = stored_time(row[2].value_or(""));
            // A pass refuses at once. An unfinished claim refuses while its run lives; one from a
            // dead run is passed over, so a cut power does not block the number for good.
            if (result_of(row[4]) == ClaimResult::Passed)
                return refuse(
                    number_taken(*request.serial_number, text, station, stored_time(row[5].value_or("")), true));
            if (holder_of(db, row[3].value_or(""), station, claimed).alive)
                return refuse(number_taken(*request.serial_number, text, station, claimed, false));
        }
    }

    SqlResult r;
    const std::optional<LatestClaim> latest = latest_claim(db, serial, r);
    if (!r.ok) return went_away(rolled_back(db, r));
    bool rework = request.rework;
    // A failed latest claim, or none at all, takes neither branch and needs no consent. An
    // unfinished one depends on its holder, and a passed one on the rework flag.
    if (latest && !latest->result) {
        const ClaimHolder holder = holder_of(db, latest->session, latest->station, latest->time);
        // A live run's claim is never taken; this station's own claim of a run that is over
        // (a cut power, a killed run) is taken up as a rework without asking.
        if (holder.alive) return refuse(taken(request.serial, *latest, holder));
        if (latest->station == session_.station) rework = true;
        if (!rework) return refuse(taken(request.serial, *latest, holder));
    } else if (latest && latest->result == ClaimResult::Passed && !rework) {
        return refuse(taken(request.serial, *latest, {}));
    }
    // Numbers start at 1 and go up by one per claim: after a failed claim 2 the serial gets claim
    // 3, and the older claims and results stay.
    const std::int64_t claim = latest ? latest->claim + 1 : 1;
    const SqlResult w = db.exec(insert_sql(kClaims),
                                {serial, std::to_string(claim),
                                 request.unit ? SqlValue(encode_text(*request.unit)) : std::nullopt,
                                 request.model ? SqlValue(encode_text(*request.model)) : std::nullopt,
                                 encode_text(session_.station), encode_text(session_.operator_name), session_.id,
                                 now()});
    if (!w.ok) return went_away(rolled_back(db, w));
    // A key that is already there shows as a successful insert that changed no row, so looking at
    // w.ok alone would report a serial as reserved that another station holds.
    if (w.changes == 0) {
        // Another station wrote this claim first (a database without the lock's turns).
        db.exec("ROLLBACK", {});
        out.outcome = Reservation::Outcome::Taken;
        out.reason = "serial " + request.serial + " was reserved elsewhere at the same time";
        return out;
    }
    // Written for a claim without a number too, with NULL in its place. If this fails, the claim
    // is rolled back with it, so no claim stays on the server without its key row.
    const SqlResult k = db.exec(insert_sql(kClaimKeys), {serial, std::to_string(claim), request.product, number});
    if (!k.ok) return went_away(rolled_back(db, k));
    // The serial counts as reserved after the commit succeeded, not before; until then other
    // stations may not see the claim.
    if (const SqlResult c = db.exec("COMMIT", {}); !c.ok) return went_away(rolled_back(db, c));
    out.outcome = Reservation::Outcome::Reserved;
    out.claim = claim;
    out.rework = claim > 1;
    return out;
}

Status Store::finish_serial(const std::string& serial, std::int64_t claim, ClaimResult result,
                            const std::string& reason) {
    // Claims are numbered from 1, so 0 is what a reservation that failed, or was never made, would
    // hand in.
    if (claim < 1) return {"no claim " + std::to_string(claim) + " of serial " + serial};
    // Keep::Record lets a result the server refuses wait in the spool, as the unit's work is
    // already done. An empty reason is stored as NULL.
    const Status s = write(kClaimResults, {encode_text(serial), std::to_string(claim),
                                           std::string(result == ClaimResult::Passed ? kPassed : kFailed),
                                           reason.empty() ? SqlValue() : SqlValue(encode_text(reason)), now()},
                           Keep::Record);
    // The block's passes stay in the spool's memory, for the next time the server is away.
    if (s.ok() && spool_ && result == ClaimResult::Passed && open_claim_.offline_block &&
        open_claim_.serial == serial && open_claim_.claim == claim)
        spool_->exec(insert_sql(kBlockPasses),
                     {open_claim_.product, encode_text(serial), number_value(open_claim_.number), now()});
    // The unit is no longer in hand, whatever became of the write. A result for some other claim
    // leaves the one in hand alone.
    if (open_claim_.serial == serial && open_claim_.claim == claim) open_claim_ = {};
    return s;
}

// One spooled row on the server. A claim whose number the server has from another session
// (the serial was used while this station was offline) is kept under the next number, with
// a collision row that says so; its result and keys follow it.
SqlResult Store::send_row(Table table, const SqlRow& row, ClaimRenumbering& renumbered) {
    // Both tables begin with serial and claim, so one lookup serves them. The map is filled while
    // claims are sent, so claims must go before their results and keys, or those would land on
    // another station's claim.
    if (table == kClaimResults || table == kClaimKeys) {
        SqlRow moved = row;
        if (const auto it = renumbered.claims.find({row[0].value_or(""), row[1].value_or("")});
            it != renumbered.claims.end())
            moved[1] = it->second;
        const SqlResult w = primary_->exec(insert_sql(table), moved);
        // A number can collide only once its key is on the server. The check also needs this
        // claim's result there, so results must be sent before keys.
        if (!w.ok || table != kClaimKeys || !moved[3]) return w;
        return record_number_collision(moved);
    }
    if (table != kClaims) return primary_->exec(insert_sql(table), row);
    SqlResult w = primary_->exec(insert_sql(table), row);
    if (!w.ok || w.changes != 0) return w;
    const SqlResult there = primary_->exec("SELECT session FROM claims WHERE serial = $1 AND claim = $2", {row[0], row[1]});
    if (!there.ok) return there;
    // The insert changed nothing because this session's row is already there, as after a send that
    // was cut short. It counts as sent, and no new number is noted, so its result and key keep
    // theirs.
    if (!there.rows.empty() && there.rows[0][0] == row[6]) return w;  // sent before
    SqlResult last;
    const std::optional<LatestClaim> latest = latest_claim(*primary_, row[0].value_or(""), last);
    if (!last.ok) return last;
    // One above the server's latest claim: a spooled claim 1 that meets claims 1 and 2 on the
    // server becomes 3.
    const std::string claim = std::to_string(latest ? latest->claim + 1 : 1);
    SqlRow moved = row;
    moved[1] = claim;
    w = primary_->exec(insert_sql(table), moved);
    if (!w.ok) return w;
    // Noted after the insert succeeded, under the number the spool's rows still carry, because
    // results and keys are looked up by that one.
    renumbered.claims[{row[0].value_or(""), row[1].value_or("")}] = claim;
    std::string note = "claimed offline at " + decode_text(row[4].value_or("")) + " while the server had it";
    if (latest) note += " (claim " + std::to_string(latest->claim) + " at " + latest->station + ")";
    // The row holds both the new claim number and the one given offline, so the two records can be
    // matched later. Its result is returned as the row's own, so a failure here is reported as a
    // failed send.
    return primary_->exec(insert_sql(kCollisions),
                          {row[0], claim, row[1], row[6], now(), encode_text(note)});
}

// A spooled claim that passed under a serial number the server has passed under another
// text: both stay, and a collision row says so.
SqlResult Store::record_number_collision(const SqlRow& key) {
    // The key's values are serial, claim, product and number, with the claim already renumbered.
    // The EXISTS part asks that this claim passed too: a failed unit does not use up its number,
    // so it is no collision.
    const SqlResult other = primary_->exec(
        "SELECT k.serial, c.station, c.session FROM claim_keys k JOIN claims c ON c.serial = k.serial AND c.claim = k.claim"
        " JOIN claim_results r ON r.serial = k.serial AND r.claim = k.claim"
        " WHERE k.product = $1 AND k.serial_number = $2 AND k.serial <> $3 AND r.result = 'passed'"
        " AND EXISTS (SELECT 1 FROM claim_results p WHERE p.serial = $3 AND p.claim = $4 AND p.result = 'passed')"
        " ORDER BY c.time LIMIT 1",
        {key[2], key[3], key[0], key[1]});
    // No match is the usual case: the query's own successful result goes back, and the sender goes
    // on.
    if (!other.ok || other.rows.empty()) return other;
    const SqlResult mine = primary_->exec("SELECT session FROM claims WHERE serial = $1 AND claim = $2", {key[0], key[1]});
    const std::string note = "serial number " + key[3].value_or("") + " passed as " +
                             decode_text(other.rows[0][0].value_or("")) + " at " +
                             decode_text(other.rows[0][1].value_or("")) + " too";
    // The claim stands in both number columns, since this collision moves nothing. When the
    // claim's session cannot be read, an empty text is stored so that the collision is still
    // recorded.
    return primary_->exec(insert_sql(kCollisions),
                          {key[0], key[1], key[1], mine.ok && !mine.rows.empty() ? mine.rows[0][0] : SqlValue(""),
                           now(), encode_text(note)});
}

Read<std::vector<Store::StationUnit>> Store::station_units(const std::string& station, std::size_t count) {
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {std::nullopt, error};
    // The LEFT JOIN keeps units still being written, which come out without a result. The station
    // is encoded as it was when the claim was stored, or the comparison would miss names that
    // encoding changes.
    const SqlResult rows = db->exec(
        "SELECT c.time, c.unit, c.serial, r.result, r.reason FROM claims c LEFT JOIN claim_results r"
        " ON r.serial = c.serial AND r.claim = c.claim WHERE c.station = $1 ORDER BY c.time DESC LIMIT " +
            std::to_string(count),
        {encode_text(station)});
    // A failed query gives no value and an error, while a station without units gives an empty
    // list and no error.
    if (!rows.ok) return {std::nullopt, rows.error};
    std::vector<StationUnit> units;
    for (const SqlRow& row : rows.rows)
        units.push_back({stored_time(row[0].value_or("")), decode_text(row[1].value_or("")), decode_text(row[2].value_or("")),
                         result_of(row[3]), decode_text(row[4].value_or(""))});
    return {std::move(units), ""};
}

}  // namespace records
