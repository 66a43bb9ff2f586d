// Opening the records for a run.
#include "app/records_open.h"

#include "app/bus_kinds.h"
#include "app/sha256.h"
#include "platform/os/version.h"
#include "records/stamps.h"

// The parser has taken IICADJ_RECORDS and the spool's default already.
std::string records_target(const AppOptions& opts, const std::string& fallback) {
    return opts.records.empty() ? fallback : opts.records;
}

std::string records_spool(const AppOptions& opts) {
    return opts.records_spool.empty() ? kDefaultRecordsSpool : opts.records_spool;
}

std::string station_name(const AppOptions& opts) {
    return opts.station.empty() ? records::default_station() : opts.station;
}

// The caller gets the store only once its session has started. On either failure why is filled in,
// null is returned and any store opened here is destroyed with the local result.
std::unique_ptr<records::Store> open_records(const AppOptions& opts, const std::string& target,
                                             const std::optional<std::string>& model_file, std::string& why) {
    records::StoreOptions options;
    options.spool_path = records_spool(opts);
    records::StoreOpened opened = records::Store::open(target, options);
    if (!opened.store) {
        why = opened.error;
        return nullptr;
    }
    records::SessionInfo info;
    info.station = station_name(opts);
    info.operator_name = opts.operator_name.empty() ? records::default_operator() : opts.operator_name;
    info.program_version = kIicadjVersion;
    // The same lookup PortSetup uses to choose the bus, so the session names the kind of bus the
    // run opens.
    info.bus = bus_kind_for(opts).name;
    info.model_file = model_file;
    // The digest is taken from the file as it is at session start; with no model file it keeps its
    // default.
    if (model_file) info.model_sha256 = file_sha256(*model_file);
    if (const records::Status s = opened.store->start_session(info); !s.ok()) {
        why = opened.store->shown_target() + ": " + s.error;
        return nullptr;
    }
    // The move must be explicit: the store is a member of a local, not a local itself, and a
    // unique_ptr cannot be copied.
    return std::move(opened.store);
}
