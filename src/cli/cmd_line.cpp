// unit and line: the options turned into a station's set-up and its records, the unit flow
// or the station screen run, and the result said as the commands say theirs.
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/json_out.h"
#include "cli/line_records.h"
#include "cli/records_open.h"
#include "cli/station_run.h"
#include "journal/journal.h"
#include "production/setup.h"
#include "production/unit.h"
#include "production/unit_json.h"
#include "records/store.h"

namespace {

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
    return {model,     opts.station,         opts.serial_slice, opts.serial_number,
            opts.made, opts.offline_serials, opts.code_pattern};
}

// Says once on stderr that the records wait for their server, and how many items.
void say_records_state(CommandIo& io, records::Store& store) {
    const records::StoreState state = store.state();
    if (state.remote && !state.online)
        std::fprintf(io.err, "iicadj: records offline (%lld waiting): %s\n", static_cast<long long>(state.waiting),
                     state.problem.c_str());
}

// A station's set-up from the options and its records, opened with a session for this run;
// nothing, after the one line that says why, when either cannot be had.
struct Station {
    std::optional<line::StationSetup> setup;
    std::unique_ptr<records::Store> store;
};

std::optional<Station> open_station(const AppOptions& opts, const std::string& model, CommandIo& io) {
    std::string why;
    Station s;
    s.setup = line::make_setup(setup_texts(opts, model), std::time(nullptr), why);
    if (!s.setup) {
        command_error(io, kExitUsage, why);
        return std::nullopt;
    }
    const std::string bus_kind = io.bus != nullptr ? io.bus->kind() : std::string();
    s.store = open_records(opts, records_target(opts, kLineRecords), bus_kind, model, why);
    if (!s.store) {
        command_error(io, kExitUsage, why.starts_with(journal::kRecordsRefusedLine) ? why : "records: " + why);
        return std::nullopt;
    }
    return s;
}

}  // namespace

int cmd_unit(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    std::optional<Station> station = open_station(opts, args[0], io);
    if (!station) return kExitUsage;
    records::Store& store = *station->store;
    line::UnitHooks hooks;
    hooks.on_step = [&io](std::string_view step) { command_progress(io, std::string(step)); };
    const line::UnitResult r = line::run_unit(store, *station->setup, args[1], opts.rework, hooks);
    command_progress_done(io);
    say_records_state(io, store);
    if (const records::Status closed = store.close(); !closed.ok())
        std::fprintf(io.err, "iicadj: records: %s\n", closed.error.c_str());
    if (opts.json) {
        print_json(io.out, line::unit_json(r));
    } else {
        std::fprintf(io.out, "%s\n", line::verdict_line(r).c_str());
    }
    const int status = status_of(r.verdict);
    // A refusal of the records or the bus is an error of the run, said as the commands say theirs.
    if ((status == kExitUsage || status == kExitBus) && !opts.json)
        std::fprintf(io.err, "iicadj: %s\n", r.reason.c_str());
    return status;
}

int cmd_line(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    std::optional<Station> station = open_station(opts, args[0], io);
    if (!station) return kExitUsage;
    return run_station(opts, *station->setup, *station->store, io);
}
