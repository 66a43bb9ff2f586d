#pragma once
// The records a run writes to: the target the options or IICADJ_RECORDS name, opened and a
// session started for this run.
#include <memory>
#include <optional>
#include <string>

#include "cli/options.h"
#include "records/store.h"

// The target: --records, else IICADJ_RECORDS, else fallback (empty: none).
std::string records_target(const AppOptions& opts, const std::string& fallback);

// Opens the target and starts this run's session (station, operator, version, bus, model
// file). Nothing, with the one-line reason, when the records cannot be used.
std::unique_ptr<records::Store> open_records(const AppOptions& opts, const std::string& target,
                                             const std::optional<std::string>& model_file, std::string& why);

// The local spool of a remote target: --records-spool, or a file in the working directory.
std::string records_spool(const AppOptions& opts);

// The station's name as the session records it.
std::string station_name(const AppOptions& opts);
