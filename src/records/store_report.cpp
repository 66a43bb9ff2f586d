// The report of a shift, read from the units view: every try in the period once, in time
// order, counted into the total, its group and its hour; the failed tries listed; the serials
// that passed on two units found by the database.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "records/pages.h"
#include "records/stamps.h"
#include "records/store.h"
#include "records/text_codec.h"

namespace records {

namespace {

constexpr const char* kTrySelect =
    "SELECT time, station, operator, model, code, serial_text, serial_number, result, reason, detail, rework, claim,"
    " session, seq FROM units";
enum TryColumn : std::size_t { kTime, kStation, kOperator, kModel, kCode, kSerialText, kSerialNumber, kResult,
                               kReason, kDetail, kRework, kClaim, kSession, kSeq };
constexpr const char* kCutOffDetail = "no outcome was recorded: the run ended while the unit was written";

std::optional<std::int64_t> number_of(const SqlValue& v) {
    if (!v || v->empty()) return std::nullopt;
    char* end = nullptr;
    const long long n = std::strtoll(v->c_str(), &end, 10);
    if (end == v->c_str()) return std::nullopt;
    return n;
}

// PostgreSQL gives a boolean as t or f, SQLite as 1 or 0.
bool flag_of(const SqlValue& v) { return v && (*v == "t" || *v == "true" || *v == "1"); }

struct Try {
    UnitTry unit;
    bool passed = false;
};

Try try_of(const SqlRow& r) {
    Try t;
    t.unit.time = stored_time(r[kTime].value_or(""));
    t.unit.station = text_or(r[kStation]);
    t.unit.operator_name = text_or(r[kOperator]);
    t.unit.model = text_or(r[kModel]);
    t.unit.code = text_or(r[kCode]);
    t.unit.serial_text = text_or(r[kSerialText]);
    t.unit.serial_number = number_of(r[kSerialNumber]);
    t.passed = r[kResult] == std::optional<std::string>("passed");
    t.unit.reason = text_or(r[kReason]);
    t.unit.detail = text_or(r[kDetail]);
    if (!t.passed && t.unit.reason == kCutOff && t.unit.detail.empty()) t.unit.detail = kCutOffDetail;
    t.unit.rework = flag_of(r[kRework]);
    t.unit.claim = number_of(r[kClaim]).value_or(1);
    return t;
}

// The counts of one column of the report, with what it takes to tell the units apart.
class Tally {
public:
    void add(const Try& t) {
        ++counts_.tries;
        const bool fresh = t.unit.claim <= 1 && !t.unit.rework;
        if (!fresh) ++counts_.reworks;
        auto unit = passed_.find(t.unit.serial_text);
        const bool starts = fresh || unit == passed_.end();
        if (starts) {
            ++counts_.units;
            ++counts_.failed;
            unit = passed_.insert_or_assign(t.unit.serial_text, false).first;
        }
        if (t.passed && !unit->second) {
            unit->second = true;
            --counts_.failed;
            ++(starts && fresh ? counts_.first_pass : counts_.rework_passes);
        }
        if (!t.passed) ++failures_[t.unit.reason];
    }

    // The period of a column is over (its hour or day has passed): its units need no more telling apart.
    void seal() { std::unordered_map<std::string, bool>().swap(passed_); }

    ReportCounts counts(std::string key) const {
        ReportCounts c = counts_;
        c.key = std::move(key);
        c.passed = c.first_pass + c.rework_passes;
        c.failures.assign(failures_.begin(), failures_.end());
        std::sort(c.failures.begin(), c.failures.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        return c;
    }

private:
    ReportCounts counts_;
    std::unordered_map<std::string, bool> passed_;  // by serial text: whether its unit has passed
    std::map<std::string, std::int64_t> failures_;
};

std::string two(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

// The hour or day of a stamp in the report's zone. Rows come in time order, so the last
// minute's answer is kept: most rows need no conversion of their own.
class TimeKeys {
public:
    explicit TimeKeys(Zone zone) : zone_(zone) {}
    std::string key(const std::string& stamp, ReportBy by) {
        const std::string minute = stamp.substr(0, 16);
        if (minute != minute_) {
            minute_ = minute;
            const std::optional<WallTime> w = wall_time(stamp, zone_);
            day_ = w ? std::to_string(w->year) + "-" + two(w->month) + "-" + two(w->day) : stamp.substr(0, 10);
            hour_ = w ? day_ + "T" + two(w->hour) + ":00" : stamp.substr(0, 13) + ":00";
        }
        return by == ReportBy::Day ? day_ : hour_;
    }

private:
    Zone zone_;
    std::string minute_, day_, hour_;
};

std::string group_of(const Try& t, ReportBy by, TimeKeys& times) {
    switch (by) {
        case ReportBy::None: return "";
        case ReportBy::Hour:
        case ReportBy::Day: return times.key(t.unit.time, by);
        case ReportBy::Station: return t.unit.station;
        case ReportBy::Model: return t.unit.model;
        case ReportBy::Operator: return t.unit.operator_name;
    }
    return "";
}

struct Period {
    std::string where;
    std::string condition;  // the same without WHERE, for a CASE
    std::vector<SqlValue> params;
};

// The serials passed on more than one unit, of which at least one pass is in the period (the
// other may lie before it): a serial text passed on two codes or twice as a new unit, a serial
// number under two texts.
std::string find_duplicates(Database& db, const Period& period, std::vector<Duplicate>& out) {
    const std::string in_period =
        period.params.empty() ? "" : " AND sum(CASE WHEN " + period.condition + " THEN 1 ELSE 0 END) > 0";
    const SqlResult texts = db.exec(
        "SELECT serial_text FROM units WHERE result = 'passed' GROUP BY serial_text HAVING (count(DISTINCT code) > 1"
        " OR sum(CASE WHEN rework THEN 0 ELSE 1 END) > 1)" + in_period + " ORDER BY min(time)",
        period.params);
    if (!texts.ok) return texts.error;
    const SqlResult numbers = db.exec(
        "SELECT serial_number FROM units WHERE result = 'passed' AND serial_number IS NOT NULL AND serial_number <> 0"
        " GROUP BY serial_number HAVING count(DISTINCT serial_text) > 1" + in_period + " ORDER BY min(time)",
        period.params);
    if (!numbers.ok) return numbers.error;
    const auto passes = [&db](const char* condition, const SqlValue& value, Duplicate& d) {
        const SqlResult r = db.exec(std::string(kTrySelect) + " WHERE result = 'passed' AND " + condition +
                                        " ORDER BY time, session, seq",
                                    {value});
        if (!r.ok) return r.error;
        for (const SqlRow& row : r.rows) d.passes.push_back(try_of(row).unit);
        return std::string();
    };
    for (const SqlRow& row : texts.rows) {
        Duplicate d;
        d.serial_text = text_or(row[0]);
        if (std::string e = passes("serial_text = $1", row[0], d); !e.empty()) return e;
        out.push_back(std::move(d));
    }
    for (const SqlRow& row : numbers.rows) {
        Duplicate d;
        d.serial_number = number_of(row[0]);
        if (std::string e = passes("serial_number = CAST($1 AS BIGINT)", row[0], d); !e.empty()) return e;
        out.push_back(std::move(d));
    }
    return "";
}

}  // namespace

Read<Report> Store::report(const ReportQuery& query) {
    Report report;
    report.zone = query.zone;
    report.made = now();
    Period period;
    for (const auto& [text, bound, op, kept] :
         {std::tuple{&query.since, Bound::Since, "time >= ", &report.since},
          std::tuple{&query.until, Bound::Until, "time < ", &report.until}}) {
        if (!*text) continue;
        const std::optional<std::string> t = time_bound(**text, bound, query.zone);
        if (!t) return {std::nullopt, "not a date or time: " + **text + " (" + kTimeForms + ")"};
        *kept = *t;
        period.params.emplace_back(*t);
        period.condition += (period.condition.empty() ? "" : " AND ") + std::string(op) + "$" +
                            std::to_string(period.params.size());
        period.where = " WHERE " + period.condition;
    }
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {std::nullopt, error};

    Tally total;
    std::map<std::string, Tally> groups;
    std::map<std::string, Tally> hours;
    TimeKeys times(query.zone);
    const bool by_time = query.by == ReportBy::Hour || query.by == ReportBy::Day;
    std::string last_group, last_hour;
    // Rows come in time order: an hour's or a day's column is done when the next one begins.
    const auto into = [](std::map<std::string, Tally>& columns, std::string key, std::string& last, bool in_order) {
        if (in_order && key != last && !last.empty()) columns[last].seal();
        Tally& t = columns[key];
        last = std::move(key);
        return &t;
    };
    const PagedQuery paged{kTrySelect, period.where, period.params, {"time", "session", "seq"}, {kTime, kSession, kSeq}};
    error = each_row(*db, paged, [&](const SqlRow& row) {
        const Try t = try_of(row);
        total.add(t);
        if (query.by != ReportBy::None) into(groups, group_of(t, query.by, times), last_group, by_time)->add(t);
        if (query.over_time) into(hours, times.key(t.unit.time, ReportBy::Hour), last_hour, true)->add(t);
        if (!t.passed && query.lists) report.failed_units.push_back(t.unit);
        return true;
    });
    if (!error.empty()) return {std::nullopt, error};
    if (query.lists)
        if (std::string e = find_duplicates(*db, period, report.duplicates); !e.empty()) return {std::nullopt, e};

    report.total = total.counts("");
    for (const auto& [key, tally] : groups) report.groups.push_back(tally.counts(key));
    for (const auto& [key, tally] : hours) report.over_time.push_back(tally.counts(key));
    return {std::move(report), ""};
}

}  // namespace records
