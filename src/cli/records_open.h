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

// What a session records of this run: station, operator, version, the bus kind, the model
// file and its SHA-256.
records::SessionInfo session_info(const AppOptions& opts, std::string bus_kind, std::optional<std::string> model_file);

// The target opened with the options' spool; a bad one is refused with the reason.
records::StoreOpened open_store(const AppOptions& opts, const std::string& target);

// Opens the target and starts this run's session. Nothing, with the one-line reason, when the
// records cannot be used; a session that cannot be stored gives journal::kRecordsRefusedLine
// and its reason.
std::unique_ptr<records::Store> open_records(const AppOptions& opts, const std::string& target,
                                             const std::string& bus_kind,
                                             const std::optional<std::string>& model_file, std::string& why);
