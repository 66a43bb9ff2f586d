/*
 * Turns event rows, sessions and reports into the text or JSON the commands print. A listing goes
 * through ListingWriter: add gives the text for one event, putting the header before the first,
 * and finish gives what is left, so finish has to be called after the last add. CSV and JSON Lines
 * come out event by event, while table rows wait in held_ until their columns can be measured.
 * Free text bound for a terminal or a spreadsheet passes through visible, and event JSON is
 * written with a handler that replaces bad UTF-8. Reports are returned as JSON objects, not as
 * text.
 */
#include "records/format.h"

#include <algorithm>
#include <array>

#include "records/text_codec.h"

namespace records {

namespace {

// The order has to match the fields array in ListingWriter::add, since nothing else ties a value
// to its column.
constexpr const char* kCsvColumns[] = {"id",       "session", "seq",  "time",   "station", "operator",
                                       "unit",     "model",   "action", "result", "details"};

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// An indent of -1 keeps the object on one line, which JSON Lines depends on. The replace handler
// puts U+FFFD for bytes that are not UTF-8, where the default one would throw.
std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The length of the UTF-8 sequence at text[at], 0 when no valid one starts there.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0x80-0xC1 and 0xF5-0xFF cannot start a valid sequence: they are continuation bytes, overlong
    // forms or code points past U+10FFFF.
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                   : 0;
    // A sequence cut off by the end of the text counts as invalid: E2 82 as the last two bytes
    // wants three, so the result is 0.
    if (n == 0 || at + n > text.size()) return 0;
    return valid_utf8(text.substr(at, n)) ? n : 0;
}

// Text for a terminal or a spreadsheet: a control character (a NUL, a line end in a unit code,
// an escape) is shown as a C escape, so it cannot break a line or move the cursor, and a byte
// that is not UTF-8 as U+FFFD, as the JSON shows it.
std::string visible(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        if (n == 0) {
            out += kReplacement;
            // Only the bad byte is skipped, so valid text right after it survives: E2 followed by
            // 'A' gives U+FFFD and then 'A'.
            ++i;
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);  // U+0080-U+009F
            out += "\\u00";
            out += kHex[c1 >> 4];
            out += kHex[c1 & 0x0F];
            i += n;
        } else if (n > 1 || (b >= 0x20 && b != 0x7F)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            if (b == '\n') {
                out += "\\n";
            } else if (b == '\r') {
                out += "\\r";
            } else if (b == '\t') {
                out += "\\t";
            } else {
                // Other control bytes take two hex digits, so an escape byte, 0x1B, becomes \x1b.
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            }
            ++i;
        }
    }
    return out;
}

// The label is written as it stands and only the value is escaped, so one call gives exactly one
// line whatever the value holds.
void line(std::string& out, const char* label, std::string_view value) {
    out += label;
    out += visible(value);
    out += '\n';
}

// An ordered_json keeps its keys as inserted, and report_json merges this object both into the
// report itself and into each group, so the order here shows in both places.
nlohmann::ordered_json counts_json(const ReportCounts& c) {
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const auto& [reason, n] : c.failures) failures.push_back({{"reason", reason}, {"count", n}});
    return {{"units", c.units},
            {"passed", c.passed},
            {"first_try_passes", c.first_pass},
            {"rework_passes", c.rework_passes},
            {"failed", c.failed},
            {"tries", c.tries},
            {"reworks", c.reworks},
            {"first_pass_yield", c.first_pass_yield()},
            {"failures", failures}};
}

// A missing serial number is written as null, not left out. Reason and detail are there only for a
// failed try, with an empty detail as null.
nlohmann::ordered_json try_json(const UnitTry& t, bool failed) {
    nlohmann::ordered_json j{{"time", t.time},
                             {"station", t.station},
                             {"operator", t.operator_name},
                             {"model", t.model},
                             {"code", t.code},
                             {"serial", t.serial_text},
                             {"serial_number", t.serial_number ? nlohmann::ordered_json(*t.serial_number)
                                                               : nlohmann::ordered_json()}};
    if (failed) {
        j["reason"] = t.reason;
        j["detail"] = t.detail.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(t.detail);
    }
    j["rework"] = t.rework;
    return j;
}

nlohmann::ordered_json optional_json(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}

}  // namespace

// Plain nlohmann::json sorts its keys, so they print alphabetically and not in the order written
// here; the reports use ordered_json instead.
nlohmann::json event_json(const EventRow& e) {
    return {{"id", e.id},         {"session", e.session},        {"seq", e.seq},
            {"time", e.time},     {"station", e.station},        {"operator", e.operator_name},
            {"unit", text_or_null(e.unit)}, {"model", text_or_null(e.model)}, {"action", e.action},
            {"result", result_text(e.result)}, {"details", e.details}};
}

std::string visible_text(std::string_view text) { return visible(text); }

std::string csv_field(std::string_view text) {
    // A spreadsheet runs a cell that starts with one of these as a formula: the quote keeps it text.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    // The formula test above reads the raw text, because visible turns a leading tab into a
    // backslash and a 't', which would no longer match. "=1+2" becomes '=1+2.
    const std::string cell = (formula ? "'" : "") + visible(text);
    // Line ends need no quoting here, as visible has already made them escapes.
    if (cell.find_first_of(",\"") == std::string::npos) return cell;
    std::string out = "\"";
    // Inner quotes are doubled: the text -5,"a" gets its leading ' first and ends as "'-5,""a""".
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

namespace {

using TableRow = std::array<std::string, 8>;

// Cells are escaped before table_lines measures them, so an escape counts at its printed length.
// The order is that of kHead.
TableRow table_row(const EventRow& e) {
    return {visible(e.time),   visible(e.station), visible(e.operator_name), visible(e.unit.value_or("-")),
            visible(e.model.value_or("-")), visible(e.action), result_text(e.result), visible(e.id)};
}

}  // namespace

ListingWriter::ListingWriter(ListingForm form) : form_(form) {}

std::string ListingWriter::header() {
    // Set for every form, even those with no header text, so that add and finish ask for the
    // header only once.
    started_ = true;
    if (form_ != ListingForm::Csv) return "";
    std::string out;
    for (const char* column : kCsvColumns) out += std::string(out.empty() ? "" : ",") + column;
    return out + "\r\n";
}

std::string ListingWriter::add(const EventRow& e) {
    std::string out = started_ ? "" : header();
    switch (form_) {
        case ListingForm::JsonLines: return out + dump(event_json(e)) + '\n';
        case ListingForm::Csv: {
            // An absent unit or model is an empty field here, where the JSON has null and the
            // table "-". The details go in as one JSON cell, which csv_field quotes: {"a":1}
            // becomes "{""a"":1}".
            const std::string fields[] = {e.id,          e.session,          std::to_string(e.seq), e.time,
                                          e.station,     e.operator_name,    e.unit.value_or(""),   e.model.value_or(""),
                                          e.action,      result_text(e.result), dump(e.details)};
            bool first = true;
            for (const std::string& f : fields) {
                if (!first) out += ',';
                out += csv_field(f);
                first = false;
            }
            return out + "\r\n";
        }
        case ListingForm::Table: break;
    }
    held_.push_back(table_row(e));
    // The first 999 rows return nothing. The 1000th releases the heading and all held rows, and
    // from then on each row is printed as it comes.
    if (held_.size() < kTableRowsMeasured && !table_started_) return out;
    return out + table_lines();
}

// With no events at all, a CSV still gets its header line and a table its heading. A table shorter
// than the measuring limit is printed here in full.
std::string ListingWriter::finish() {
    std::string out = started_ ? "" : header();
    if (form_ == ListingForm::Table) out += table_lines();
    return out;
}

// The rows held so far in columns as wide as the widest cell seen: the first lines wait until
// enough rows are there to measure the columns; a later, wider cell widens its column from there.
std::string ListingWriter::table_lines() {
    static const TableRow kHead = {"TIME", "STATION", "OPERATOR", "UNIT", "MODEL", "ACTION", "RESULT", "ID"};
    // The heading joins the held rows so that it is measured and padded like them.
    if (!table_started_) held_.insert(held_.begin(), kHead);
    for (const TableRow& row : held_)
        for (std::size_t c = 0; c < row.size(); ++c) width_[c] = std::max(width_[c], row[c].size());
    std::string out;
    for (const TableRow& row : held_) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += row[c];
            // The subtraction cannot wrap, because the loop above has just measured these same
            // rows. With a width of 7, a two-character cell gets 7 - 2 + 2 = 7 spaces; the last
            // column gets none.
            if (c + 1 < row.size()) out += std::string(width_[c] - row[c].size() + 2, ' ');
        }
        out += '\n';
    }
    held_.clear();
    table_started_ = true;
    return out;
}

namespace {

std::string whole_listing(ListingForm form, const std::vector<EventRow>& events) {
    ListingWriter writer(form);
    std::string out;
    for (const EventRow& e : events) out += writer.add(e);
    return out + writer.finish();
}

}  // namespace

std::string format_jsonl(const std::vector<EventRow>& events) { return whole_listing(ListingForm::JsonLines, events); }
std::string format_csv(const std::vector<EventRow>& events) { return whole_listing(ListingForm::Csv, events); }
std::string format_table(const std::vector<EventRow>& events) { return whole_listing(ListingForm::Table, events); }

std::string format_event(const EventRow& e) {
    std::string out;
    line(out, "event     ", e.id);
    line(out, "session   ", e.session + " #" + std::to_string(e.seq));
    line(out, "time      ", e.time);
    line(out, "station   ", e.station);
    line(out, "operator  ", e.operator_name);
    line(out, "unit      ", e.unit.value_or("-"));
    line(out, "model     ", e.model.value_or("-"));
    line(out, "action    ", e.action);
    line(out, "result    ", std::string(result_text(e.result)) + (e.finished ? " at " + *e.finished : ""));
    out += "details\n";
    // JSON escapes line ends inside strings, so each '\n' in this text is a layout break and can
    // be split on to indent the lines.
    const std::string shown = e.details.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::size_t start = 0;
    while (start < shown.size()) {
        const std::size_t nl = shown.find('\n', start);
        out += "  " + shown.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + '\n';
        // The dump does not end in a line end, so its last line is found by the failed search and
        // written before leaving.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string format_session(const SessionView& view) {
    const SessionInfo& s = view.session;
    std::string out;
    line(out, "session   ", s.id);
    line(out, "started   ", s.started);
    line(out, "ended     ", s.ended.value_or("- (still open, or cut short)"));
    line(out, "station   ", s.station);
    line(out, "operator  ", s.operator_name);
    line(out, "program   ", s.program_version);
    line(out, "bus       ", s.bus);
    // The hash is shown only beside a model file; without a file the line is "-" even if a hash is
    // set.
    line(out, "model     ", s.model_file ? *s.model_file + (s.model_sha256 ? "  sha256 " + *s.model_sha256 : "") : "-");
    line(out, "events    ", std::to_string(view.events.size()));
    for (const EventRow& e : view.events) {
        out += "  " + std::to_string(e.seq) + "  " + e.time + "  " + visible(e.action) + "  " + result_text(e.result);
        if (e.unit) out += "  unit " + visible(*e.unit);
        out += "  " + e.id + '\n';
    }
    return out;
}

nlohmann::ordered_json report_json(const Report& report) {
    nlohmann::ordered_json out{{"since", optional_json(report.since)},
                               {"until", optional_json(report.until)},
                               {"zone", zone_name(report.zone)},
                               {"made", report.made}};
    // The totals become top-level keys after "made", not a nested object.
    out.update(counts_json(report.total));
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (const UnitTry& t : report.failed_units) failed.push_back(try_json(t, true));
    out["failed_units"] = std::move(failed);
    nlohmann::ordered_json duplicates = nlohmann::ordered_json::array();
    for (const Duplicate& d : report.duplicates) {
        nlohmann::ordered_json j;
        // A duplicate names only the identifiers it has: an absent one is left out here, while
        // try_json writes a null serial number.
        if (d.serial_text) j["serial"] = *d.serial_text;
        if (d.serial_number) j["serial_number"] = *d.serial_number;
        nlohmann::ordered_json passes = nlohmann::ordered_json::array();
        for (const UnitTry& t : d.passes) passes.push_back(try_json(t, false));
        j["passes"] = std::move(passes);
        duplicates.push_back(std::move(j));
    }
    out["duplicates"] = std::move(duplicates);
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const ReportCounts& g : report.groups) {
        nlohmann::ordered_json j{{"key", g.key}};
        // The group's key is already in, so it stays ahead of the merged counts.
        j.update(counts_json(g));
        groups.push_back(std::move(j));
    }
    out["groups"] = std::move(groups);
    return out;
}

}  // namespace records
