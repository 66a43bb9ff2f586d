// unit, line and records report: the options turned into a station's set-up and its records,
// the line's room run, and its result said as the commands say theirs.
#include "app/line_commands.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "app/records_open.h"
#include "app/station_run.h"
#include "cli/command_util.h"
#include "cli/face_commands.h"
#include "cli/json_out.h"
#include "line/report_page.h"
#include "line/setup.h"
#include "line/unit.h"
#include "records/store.h"

namespace {

// The line's records when none are named: a file in the working directory.
constexpr const char* kLineRecords = "records.db";

// Turns a verdict into the command's exit status, several verdicts sharing one. The switch has no
// default, so a compiler with switch warnings on can point at a verdict added without a status;
// the return after it covers a value that matches no case.
int status_of(line::Verdict verdict) {
    switch (verdict) {
        case line::Verdict::Pass: return kExitOk;
        case line::Verdict::BadCode:
        case line::Verdict::ModelRefused:
        case line::Verdict::RecordsError: return kExitUsage;
        case line::Verdict::Taken: return kExitSerialUsed;
        case line::Verdict::BusUnusable: return kExitBus;
        case line::Verdict::NoDisplay:
        case line::Verdict::VerifyFailed:
        case line::Verdict::InspectionFailed: return kExitFailed;
    }
    return kExitFailed;
}

line::SetupTexts setup_texts(const AppOptions& opts, const std::string& model) {
    return {model, opts.station, opts.serial_slice, opts.serial_number, opts.made, opts.offline_serials};
}

// Says once on stderr that the records wait for their server, and how many items.
void say_records_state(CommandIo& io, records::Store& store) {
    const records::StoreState state = store.state();
    // A store that is local, or remote and online, gets no message.
    if (state.remote && !state.online)
        std::fprintf(io.err, "iicadj: records offline (%lld waiting): %s\n", static_cast<long long>(state.waiting),
                     state.problem.c_str());
}

// The same keys are written on pass and fail; an empty reason, serial text, inspection or event
// becomes null, so a reader of the JSON finds the key either way.
Json unit_json(const line::UnitResult& r) {
    Json j;
    j["result"] = r.passed() ? "pass" : "fail";
    j["verdict"] = line::verdict_text(r.verdict);
    j["reason"] = r.reason.empty() ? Json() : Json(r.reason);
    j["code"] = r.code;
    // Tests whether a number is there, not its value, so a serial number of 0 is written as 0 and
    // not as null.
    j["serial"] = r.serial.number ? Json(*r.serial.number) : Json();
    j["serial_text"] = r.serial.text.empty() ? Json() : Json(r.serial.text);
    j["made"] = r.made;
    j["rework"] = r.rework;
    j["verify_errors"] = r.verify_errors;
    j["inspection"] = r.inspection.empty() ? Json() : Json(r.inspection);
    j["event"] = r.event_id.empty() ? Json() : Json(r.event_id);
    j["time_ms"] = {{"reserve", r.times.reserve},
                    {"presence", r.times.presence},
                    {"write", r.times.write},
                    {"inspect", r.times.inspect},
                    {"record", r.times.record}};
    return j;
}

Json counts_ordered(const records::ReportCounts& c) {
    Json failures = Json::array();
    // Starting from an explicit array keeps failures an empty array, not null, when there are
    // none.
    for (const auto& [reason, n] : c.failures) failures.push_back({{"reason", reason}, {"count", n}});
    return {{"units", c.units},     {"passed", c.passed},
            {"failed", c.failed},   {"reworks", c.reworks},
            {"first_pass_yield", c.first_pass_yield()}, {"failures", failures}};
}

// The report as one object, its keys in the order the README gives them.
Json report_ordered(const records::Report& report) {
    Json out = counts_ordered(report.total);
    Json groups = Json::array();
    for (const records::ReportCounts& g : report.groups) {
        // The key goes in before the counts are merged, so it stands first in the group's object.
        Json j{{"key", g.key}};
        j.update(counts_ordered(g));
        groups.push_back(std::move(j));
    }
    out["groups"] = std::move(groups);
    return out;
}

// A station's set-up from the options and its records, opened with a session for this run;
// nothing, after the one line that says why, when either cannot be had.
struct Station {
    std::optional<line::StationSetup> setup;
    std::unique_ptr<records::Store> store;
};

// A returned Station has both setup and store filled, so the callers dereference them unchecked.
// The set-up is made first: options it rejects end the command before any records are opened.
std::optional<Station> open_station(const AppOptions& opts, const std::string& model, CommandIo& io) {
    std::string why;
    Station s;
    s.setup = line::make_setup(setup_texts(opts, model), std::time(nullptr), why);
    if (!s.setup) {
        command_error(io, kExitUsage, why);
        return std::nullopt;
    }
    s.store = open_records(opts, records_target(opts, kLineRecords), model, why);
    if (!s.store) {
        command_error(io, kExitUsage, "records: " + why);
        return std::nullopt;
    }
    // Moved into the optional, since the unique_ptr makes Station impossible to copy.
    return s;
}

int run_unit_command(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    // open_station has already written the reason, so only the status is left to return.
    std::optional<Station> station = open_station(opts, args[0], io);
    if (!station) return kExitUsage;
    const std::optional<line::StationSetup>& setup = station->setup;
    const std::unique_ptr<records::Store>& store = station->store;
    line::UnitHooks hooks;
    // The lambda holds io by reference, so hooks must not outlive this call.
    hooks.on_step = [&io](std::string_view step) { command_progress(io, std::string(step)); };
    const line::UnitResult r = line::run_unit(*store, *setup, args[1], opts.rework, hooks);
    // Ends the progress line before the messages and the result below are written.
    command_progress_done(io);
    // Asked before close, while the store is still open.
    say_records_state(io, *store);
    // A failed close is reported but leaves the exit status alone, which follows the verdict.
    if (const records::Status closed = store->close(); !closed.ok())
        std::fprintf(io.err, "iicadj: records: %s\n", closed.error.c_str());
    if (opts.json) {
        print_json(io.out, unit_json(r));
    } else if (r.passed()) {
        std::fprintf(io.out, "PASS %s serial %s%s, made %s\n", r.code.c_str(), r.serial.text.c_str(),
                     r.rework ? " (rework)" : "", r.made.c_str());
    } else {
        std::fprintf(io.out, "FAIL %s: %s\n", r.code.c_str(), r.reason.c_str());
    }
    const int status = status_of(r.verdict);
    // A refusal of the records or the bus is an error of the run, said as the commands say theirs.
    if ((status == kExitUsage || status == kExitBus) && !opts.json)
        std::fprintf(io.err, "iicadj: %s\n", r.reason.c_str());
    return status;
}

// The station stays owned here while run_station works on references to its set-up and records, so
// it must live until that call returns.
int run_line_command(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    std::optional<Station> station = open_station(opts, args[0], io);
    if (!station) return kExitUsage;
    return run_station(opts, *station->setup, *station->store, io);
}

// Checks the options first, then reads the records, then writes the page if one is asked for, and
// prints the report last. An error at any step returns before anything is printed to io.out.
int run_report_command(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    records::ReportQuery query;
    if (!opts.by.empty()) {
        const std::optional<records::ReportBy> by = records::report_by_from_text(opts.by);
        if (!by) return command_error(io, kExitUsage, "--by wants hour, day, station, model or operator");
        query.by = *by;
    }
    if (!opts.since.empty()) query.since = opts.since;
    std::string why;
    // Tried before the records are opened, so an unusable path ends the command without a query.
    if (!opts.html.empty() && !can_write_file(opts.html, why)) return command_error(io, kExitUsage, why);
    const std::string target = records_target(opts, kLineRecords);
    records::StoreOpened opened = open_store(opts, target);
    if (!opened.store) return command_error(io, kExitUsage, "records: " + opened.error);
    const records::Read<records::Report> report = opened.store->report(query);
    if (!report.value) return command_error(io, kExitUsage, "records: " + report.error);
    // The page needs a second reading, grouped by hour whatever --by says; copying the query keeps
    // the same --since. With --by model, the page gets the report by model and the other one by
    // hour.
    if (!opts.html.empty()) {
        records::ReportQuery over_time = query;
        over_time.by = records::ReportBy::Hour;
        const records::Read<records::Report> chart = opened.store->report(over_time);
        if (!chart.value) return command_error(io, kExitUsage, "records: " + chart.error);
        const std::string page = line::report_page(*report.value, query.by, *chart.value, opened.store->shown_target());
        // Only a view of page's characters, so page must stay alive and unchanged until
        // write_output returns.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size());
        if (!write_output(io, opts.html, bytes)) return command_error(io, kExitUsage, output_error(opts.html));
    }
    // Reached with --html too: the page is an addition to the printed report, not a replacement.
    if (opts.json) {
        print_json(io.out, report_ordered(*report.value));
    } else {
        std::fputs(line::report_text(*report.value, query.by).c_str(), io.out);
    }
    return kExitOk;
}

}  // namespace

// The handlers are local to this file, so this call is what makes them reachable; it has to run
// before one of the three commands is dispatched.
void install_line_commands() {
    install_face_command(FaceCommand::Unit, run_unit_command);
    install_face_command(FaceCommand::Line, run_line_command);
    install_face_command(FaceCommand::RecordsReport, run_report_command);
}
