// The store's listings and lookups. A listing is read in pages, each the next rows after the
// last one given, so it takes as much memory for a million events as for a thousand.
#include <functional>
#include <tuple>

#include "records/pages.h"
#include "records/stamps.h"
#include "records/store.h"
#include "records/text_codec.h"

namespace records {

namespace {

// Rows of events, joined to their session and outcome, become EventRow values through event_of. A
// Filter is turned into numbered conditions and each_event hands the matching rows one by one to a
// visitor, which list uses to collect them; find_event and find_session instead fetch their events
// whole through query_events. Columns are read by position, so the select list, the indexes in
// event_of and the key positions in each_event must change together. The left joins keep an event
// that has no session or outcome row.
constexpr const char* kEventSelect =
    "SELECT e.id, e.session, e.seq, e.time, s.station, s.operator, e.unit, e.model, e.action, e.result, e.details,"
    " o.result, o.time, o.details FROM events e LEFT JOIN sessions s ON s.id = e.session"
    " LEFT JOIN outcomes o ON o.event = e.id";

std::optional<std::string> maybe_text(const SqlValue& v) {
    if (!v) return std::nullopt;
    return decode_text(*v);
}
std::optional<std::string> maybe_time(const SqlValue& v) {
    if (!v) return std::nullopt;
    return stored_time(*v);
}

// NULL gives an empty object. The false argument makes parse return a discarded value instead of
// throwing, and text that is not JSON is then kept whole under "unreadable".
nlohmann::json parse_details(const SqlValue& v) {
    if (!v) return nlohmann::json::object();
    nlohmann::json j = nlohmann::json::parse(*v, nullptr, false);
    if (j.is_discarded()) return nlohmann::json{{"unreadable", *v}};
    decode_json_strings(j);
    return j;
}

EventRow event_of(const SqlRow& r) {
    EventRow e;
    e.id = text_or(r[0]);
    e.session = text_or(r[1]);
    // NULL counts as 0, but stoll throws on text that does not begin with a number.
    e.seq = r[2] ? std::stoll(*r[2]) : 0;
    e.time = stored_time(r[3].value_or(""));
    e.station = text_or(r[4]);
    e.operator_name = text_or(r[5]);
    e.unit = maybe_text(r[6]);
    e.model = maybe_text(r[7]);
    e.action = text_or(r[8]);
    // The outcome's result, r[11], goes before the event's own, r[9]; text that result_from_text
    // does not know becomes Incomplete.
    e.result = result_from_text(text_or(r[11] ? r[11] : r[9])).value_or(Result::Incomplete);
    e.finished = maybe_time(r[12]);
    e.details = parse_details(r[10]);
    // The outcome's details join the intent's; where both name a key, the outcome's wins.
    if (r[11] && e.details.is_object()) {
        // Details can be valid JSON without being an object, and update throws on those, so both
        // sides are checked. NULL outcome details parse to an empty object and change nothing.
        const nlohmann::json more = parse_details(r[13]);
        if (more.is_object()) e.details.update(more);
    }
    return e;
}

Read<std::vector<EventRow>> query_events(Database& db, const std::string& where, const std::vector<SqlValue>& params,
                                          const char* order) {
    // The parts are joined with nothing between them, so where and order must each be empty or
    // begin with a space.
    const SqlResult r = db.exec(std::string(kEventSelect) + where + order, params);
    if (!r.ok) return {std::nullopt, r.error};
    std::vector<EventRow> events;
    events.reserve(r.rows.size());
    for (const SqlRow& row : r.rows) events.push_back(event_of(row));
    return {std::move(events), ""};
}

struct Where {
    std::string text;
    std::vector<SqlValue> params;
    // The value is pushed first so that the new size is its number: a unit and then a station give
    // " WHERE e.unit = $1 AND s.station = $2". The condition goes into the SQL as it stands;
    // values travel only as parameters.
    void add(const std::string& condition_before_param, SqlValue value) {
        params.push_back(std::move(value));
        text += (text.empty() ? " WHERE " : " AND ") + condition_before_param + "$" + std::to_string(params.size());
    }
};

}  // namespace

Status Store::each_event(const Filter& filter, const std::function<bool(const EventRow&)>& visit) {
    Where where;
    if (filter.unit) where.add("e.unit = ", encode_text(*filter.unit));
    if (filter.model) where.add("e.model = ", encode_text(*filter.model));
    if (filter.station) where.add("s.station = ", encode_text(*filter.station));
    // An event exactly at the since bound is listed, one exactly at the until bound is not.
    for (const auto& [text, bound, op] : {std::tuple{&filter.since, Bound::Since, "e.time >= "},
                                          std::tuple{&filter.until, Bound::Until, "e.time < "}}) {
        if (!*text) continue;
        const std::optional<std::string> t = time_bound(**text, bound, filter.zone);
        if (!t) return {"not a date or time: " + **text + " (" + kTimeForms + ")"};
        where.add(op, *t);
    }
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {error};
    // Events can share a time, so session and seq settle the order within it. {3, 1, 2} are the
    // places of those three keys in kEventSelect, counted from 0.
    const PagedQuery query{kEventSelect, where.text, where.params, {"e.time", "e.session", "e.seq"}, {3, 1, 2}};
    return {each_row(*db, query, [&visit](const SqlRow& row) { return visit(event_of(row)); })};
}

Read<std::vector<EventRow>> Store::list(const Filter& filter) {
    std::vector<EventRow> events;
    // This holds the whole listing in memory, and a failure part way drops the rows already
    // collected.
    const Status s = each_event(filter, [&events](const EventRow& e) {
        events.push_back(e);
        return true;
    });
    if (!s.ok()) return {std::nullopt, s.error};
    return {std::move(events), ""};
}

Read<EventRow> Store::find_event(const std::string& id) {
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {std::nullopt, error};
    auto found = query_events(*db, " WHERE e.id = $1", {id}, "");
    if (!found.value) return {std::nullopt, found.error};
    // An unknown id gives no value and no error text, unlike a failed query.
    if (found.value->empty()) return {};
    return {std::move(found.value->front()), ""};
}

Read<SessionView> Store::find_session(const std::string& id) {
    std::string error;
    Database* db = reader(error);
    if (db == nullptr) return {std::nullopt, error};
    const SqlResult r = db->exec(
        "SELECT s.id, s.started, se.ended, s.station, s.operator, s.program_version, s.bus, s.model_file,"
        " s.model_sha256 FROM sessions s LEFT JOIN session_ends se ON se.session = s.id WHERE s.id = $1",
        {id});
    if (!r.ok) return {std::nullopt, r.error};
    if (r.rows.empty()) return {};
    const SqlRow& row = r.rows.front();
    SessionView view;
    // The fields are filled by position, so the column order above must match their order in the
    // session type.
    view.session = {text_or(row[0]),   stored_time(row[1].value_or("")), maybe_time(row[2]), text_or(row[3]),
                    text_or(row[4]),   text_or(row[5]),                  text_or(row[6]),    maybe_text(row[7]),
                    maybe_text(row[8])};
    // A session without events is still found, with an empty list; if this second query fails, the
    // session read above is not returned either.
    auto events = query_events(*db, " WHERE e.session = $1", {id}, " ORDER BY e.seq");
    if (!events.value) return {std::nullopt, events.error};
    view.events = std::move(*events.value);
    return {std::move(view), ""};
}

}  // namespace records
