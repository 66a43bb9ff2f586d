// Opening the records for a run.
#include "app/records_open.h"

#include <cstdlib>

#include "platform/os/version.h"
#include "records/stamps.h"

namespace {

constexpr const char* kRecordsVariable = "IICADJ_RECORDS";
// A remote target's spool, beside the working directory's files.
constexpr const char* kDefaultSpool = "records-spool.db";

std::string bus_name(const AppOptions& opts) {
    if (opts.simulate) return opts.i2c_device.empty() ? "simulated" : "simulated i2c";
    if (!opts.i2c_device.empty()) return "i2c " + opts.i2c_device;
    return "port " + opts.port;
}

}  // namespace

std::string records_target(const AppOptions& opts, const std::string& fallback) {
    if (!opts.records.empty()) return opts.records;
    if (const char* env = std::getenv(kRecordsVariable); env != nullptr && *env != '\0') return env;
    return fallback;
}

std::string records_spool(const AppOptions& opts) {
    return opts.records_spool.empty() ? kDefaultSpool : opts.records_spool;
}

std::string station_name(const AppOptions& opts) {
    return opts.station.empty() ? records::default_station() : opts.station;
}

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
    info.bus = bus_name(opts);
    info.model_file = model_file;
    if (const records::Status s = opened.store->start_session(info); !s.ok()) {
        why = opened.store->shown_target() + ": " + s.error;
        return nullptr;
    }
    return std::move(opened.store);
}
