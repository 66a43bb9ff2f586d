// The production line's part of the store: serials claimed for units, their results, and the
// report of a shift. A serial's claims are numbered; the number is half of the claim's key, so
// of two stations claiming the same number at once exactly one writes its row.
#include <algorithm>
#include <map>

#include "records/stamps.h"
#include "records/store.h"
#include "records/text_codec.h"

namespace records {

namespace {

constexpr const char* kPassed = "passed";
constexpr const char* kFailed = "failed";

struct LatestClaim {
    std::int64_t claim = 0;
    std::string station;
    std::string time;
    std::optional<ClaimResult> result;
};

// The serial's latest claim, none when it has none; nothing with the error in the result.
std::optional<LatestClaim> latest_claim(Database& db, const std::string& coded_serial, SqlResult& r) {
    r = db.exec(
        "SELECT c.claim, c.station, c.time, r.result FROM claims c LEFT JOIN claim_results r"
        " ON r.serial = c.serial AND r.claim = c.claim WHERE c.serial = $1 ORDER BY c.claim DESC LIMIT 1",
        {coded_serial});
    if (!r.ok || r.rows.empty()) return std::nullopt;
    const SqlRow& row = r.rows.front();
    LatestClaim latest;
    latest.claim = row[0] ? std::stoll(*row[0]) : 0;
    latest.station = row[1] ? decode_text(*row[1]) : "";
    latest.time = row[2].value_or("");
    if (row[3] == std::optional<std::string>(kPassed)) latest.result = ClaimResult::Passed;
    if (row[3] == std::optional<std::string>(kFailed)) latest.result = ClaimResult::Failed;
    return latest;
}

Reservation taken(const std::string& serial, const LatestClaim& held) {
    Reservation r;
    r.outcome = Reservation::Outcome::Taken;
    r.held_by_station = held.station;
    r.held_since = held.time;
    r.held_result = held.result;
    const std::string date = held.time.substr(0, 10);
    if (held.result == ClaimResult::Passed)
        r.reason = "serial " + serial + " already passed on " + date + " at " + held.station;
    else
        r.reason = "serial " + serial + " is held by " + held.station + " since " + held.time + ", not finished";
    return r;
}

const char* group_key(ReportBy by) {
    switch (by) {
        case ReportBy::None: return "''";
        case ReportBy::Hour: return "substr(c.time, 1, 13) || ':00'";
        case ReportBy::Day: return "substr(c.time, 1, 10)";
        case ReportBy::Station: return "c.station";
        case ReportBy::Model: return "COALESCE(c.model, '')";
        case ReportBy::Operator: return "c.operator";
    }
    return "''";
}

std::int64_t count(const SqlValue& v) { return v ? std::stoll(*v) : 0; }

}  // namespace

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
    const std::string serial = encode_text(request.serial);
    const auto claim_row = [&](std::int64_t claim) -> std::vector<SqlValue> {
        return {serial,
                std::to_string(claim),
                request.unit ? SqlValue(encode_text(*request.unit)) : std::nullopt,
                request.model ? SqlValue(encode_text(*request.model)) : std::nullopt,
                encode_text(session_.station),
                encode_text(session_.operator_name),
                session_.id,
                now()};
    };
    const auto offline = [&] {
        if (request.offline_block) {
            // The station's own block: no other station hands these out, so the claim may wait.
            const Status s = write(kClaims, claim_row(1), Keep::Intent);
            out.outcome = s.ok() ? Reservation::Outcome::Reserved : Reservation::Outcome::Error;
            out.claim = 1;
            out.reason = s.error;
            return out;
        }
        out.outcome = Reservation::Outcome::Offline;
        out.reason = "the records server " + shown_ + " cannot be reached: no serial can be reserved";
        return out;
    };
    if (!reach_primary(false)) return offline();
    use_deadline(false);

    SqlResult r;
    const std::optional<LatestClaim> latest = latest_claim(*primary_, serial, r);
    if (!r.ok) {
        if (r.connection_lost && spool_) {
            online_ = false;
            problem_ = "the server went away: " + r.error;
            return offline();
        }
        out.reason = shown_ + ": " + r.error;
        return out;
    }
    if (latest && latest->result != ClaimResult::Failed && !request.rework) return taken(request.serial, *latest);
    const std::int64_t claim = latest ? latest->claim + 1 : 1;
    const SqlResult w = primary_->exec(insert_sql(kClaims), claim_row(claim));
    if (!w.ok) {
        if (w.connection_lost && spool_) {
            online_ = false;
            problem_ = "the server went away: " + w.error;
            return offline();
        }
        out.reason = shown_ + ": " + w.error;
        return out;
    }
    if (w.changes == 0) {
        // Another station wrote this claim first.
        SqlResult again;
        const std::optional<LatestClaim> winner = latest_claim(*primary_, serial, again);
        if (winner) return taken(request.serial, *winner);
        out.reason = "serial " + request.serial + " was reserved elsewhere at the same time";
        out.outcome = Reservation::Outcome::Taken;
        return out;
    }
    out.outcome = Reservation::Outcome::Reserved;
    out.claim = claim;
    out.rework = claim > 1;
    return out;
}

Status Store::finish_serial(const std::string& serial, std::int64_t claim, ClaimResult result,
                            const std::string& reason) {
    if (claim < 1) return {"no claim " + std::to_string(claim) + " of serial " + serial};
    return write(kClaimResults, {encode_text(serial), std::to_string(claim),
                                 std::string(result == ClaimResult::Passed ? kPassed : kFailed),
                                 reason.empty() ? SqlValue() : SqlValue(encode_text(reason)), now()},
                 Keep::Record);
}

Read<Report> Store::report(const ReportQuery& query) {
    std::string where;
    std::vector<SqlValue> params;
    if (query.since) {
        const std::optional<std::string> t = time_bound(*query.since, Bound::Since);
        if (!t) return {std::nullopt, "not a date or time: " + *query.since};
        params.emplace_back(*t);
        where = " c.time >= $1";
    }
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {std::nullopt, error};
    const std::string key = group_key(query.by);
    const std::string from = " FROM claims c LEFT JOIN claim_results r ON r.serial = c.serial AND r.claim = c.claim";
    const SqlResult counts = db->exec(
        "SELECT " + key +
            ", SUM(CASE WHEN c.claim = 1 THEN 1 ELSE 0 END), SUM(CASE WHEN r.result = 'passed' THEN 1 ELSE 0 END),"
            " SUM(CASE WHEN r.result = 'failed' THEN 1 ELSE 0 END), SUM(CASE WHEN c.claim > 1 THEN 1 ELSE 0 END),"
            " SUM(CASE WHEN c.claim = 1 AND r.result = 'passed' THEN 1 ELSE 0 END)" +
            from + (where.empty() ? "" : " WHERE" + where) + " GROUP BY 1 ORDER BY 1",
        params);
    if (!counts.ok) return {std::nullopt, counts.error};
    const SqlResult failures = db->exec("SELECT " + key + ", COALESCE(r.reason, ''), COUNT(*)" + from +
                                            " WHERE r.result = 'failed'" + (where.empty() ? "" : " AND" + where) +
                                            " GROUP BY 1, 2",
                                        params);
    if (!failures.ok) return {std::nullopt, failures.error};

    Report report;
    std::map<std::string, std::int64_t> all_failures;
    for (const SqlRow& row : counts.rows) {
        ReportCounts g{decode_text(row[0].value_or("")), count(row[1]), count(row[2]), count(row[3]),
                       count(row[4]),                    count(row[5]), {}};
        for (const SqlRow& f : failures.rows) {
            if (f[0] != row[0]) continue;
            g.failures.emplace_back(decode_text(f[1].value_or("")), count(f[2]));
            all_failures[g.failures.back().first] += g.failures.back().second;
        }
        report.total.units += g.units;
        report.total.passed += g.passed;
        report.total.failed += g.failed;
        report.total.reworks += g.reworks;
        report.total.first_pass += g.first_pass;
        report.groups.push_back(std::move(g));
    }
    report.total.failures.assign(all_failures.begin(), all_failures.end());
    const auto most_first = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    std::sort(report.total.failures.begin(), report.total.failures.end(), most_first);
    for (ReportCounts& g : report.groups) std::sort(g.failures.begin(), g.failures.end(), most_first);
    if (query.by == ReportBy::None) report.groups.clear();
    return {std::move(report), ""};
}

}  // namespace records
