// Opening the records for a run.
#include "cli/records_open.h"

#include <algorithm>

#include "journal/journal.h"
#include "records/sha256.h"
#include "platform/os/version.h"

// The parser has taken IICADJ_RECORDS and the defaults of the spool, the station and the
// operator already.
std::string records_target(const AppOptions& opts, const std::string& fallback) {
    return opts.records.empty() ? fallback : opts.records;
}

records::SessionInfo session_info(const AppOptions& opts, std::string bus_kind, std::optional<std::string> model_file) {
    records::SessionInfo info;
    info.station = opts.station;
    info.operator_name = opts.operator_name;
    info.program_version = kIicadjVersion;
    info.bus = std::move(bus_kind);
    if (model_file) info.model_sha256 = file_sha256(*model_file);
    info.model_file = std::move(model_file);
    return info;
}

records::StoreOpened open_store(const AppOptions& opts, const std::string& target) {
    records::StoreOptions options;
    options.spool_path = opts.records_spool;
    options.deadline = std::chrono::milliseconds(opts.records_timeout_ms);
    // A station reads today's counts between units: no longer than any other call. Listing or
    // reporting a shift's records is no station's work, and its queries may take longer.
    const bool station = !opts.command.empty() && (opts.command[0] == "line" || opts.command[0] == "unit");
    options.read_deadline = station ? options.deadline : std::max(options.deadline, records::kDefaultReadDeadline);
    options.take_spool = opts.force && opts.command.size() == 2 && opts.command[0] == "records" &&
                         opts.command[1] == "sync";
    return records::Store::open(target, options);
}

std::unique_ptr<records::Store> open_records(const AppOptions& opts, const std::string& target,
                                             const std::string& bus_kind,
                                             const std::optional<std::string>& model_file, std::string& why) {
    records::StoreOpened opened = open_store(opts, target);
    if (!opened.store) {
        why = opened.error;
        return nullptr;
    }
    // The session is the first row a unit writes: where it cannot be stored, nothing is done.
    if (const records::Status s = opened.store->start_session(session_info(opts, bus_kind, model_file)); !s.ok()) {
        why = std::string(journal::kRecordsRefusedLine) + " (" + s.error + ")";
        return nullptr;
    }
    return std::move(opened.store);
}
