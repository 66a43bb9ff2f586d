#pragma once
// The plain records the records room reads and writes: a session of the program on one
// station, the events done in it, the filters of a listing, and the production line's serial
// claims and report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/stamps.h"

namespace records {

// What an event did to the monitor. An intent written before a write that can leave the monitor
// half-done reads as Incomplete until its outcome is written.
enum class Result { Ok, Refused, Failed, Incomplete };
const char* result_text(Result result);
std::optional<Result> result_from_text(std::string_view text);

// The actions, as stored and listed.
inline constexpr const char* kActionAdjust = "adjust";
inline constexpr const char* kActionService = "service";
inline constexpr const char* kActionEdidWrite = "edid-write";
inline constexpr const char* kActionEepromBackup = "eeprom-backup";
inline constexpr const char* kActionEepromRestore = "eeprom-restore";
inline constexpr const char* kActionEepromClear = "eeprom-clear";
inline constexpr const char* kActionEepromInit = "eeprom-init";
inline constexpr const char* kActionVcpSet = "vcp-set";
inline constexpr const char* kActionModelSave = "model-save";
inline constexpr const char* kActionModelSelect = "model-select";
inline constexpr const char* kActionUnit = "unit";
inline constexpr const char* kActionNote = "note";  // a line stderr could not take

// One run of the program on one station. The id and the start time are made by the store.
struct SessionInfo {
    std::string id;
    std::string started;  // UTC, ISO 8601
    std::optional<std::string> ended;
    std::string station;
    std::string operator_name;
    std::string program_version;
    std::string bus;
    std::optional<std::string> model_file;
    std::optional<std::string> model_sha256;
};

// What the caller gives for an event; the store adds id, session, sequence number and time.
struct NewEvent {
    std::string action;
    std::optional<std::string> unit;
    std::optional<std::string> model;
    nlohmann::json details = nlohmann::json::object();
};

// An event as read back, with its session's station and operator.
struct EventRow {
    std::string id;
    std::string session;
    std::int64_t seq = 0;
    std::string time;
    std::string station;
    std::string operator_name;
    std::optional<std::string> unit;
    std::optional<std::string> model;
    std::string action;
    Result result = Result::Incomplete;
    std::optional<std::string> finished;  // when the outcome was written, for an intent
    nlohmann::json details = nlohmann::json::object();
};

// A listing's filters; each one given narrows it. since and until are dates or times in the
// forms parse_time_text reads (a time without a zone is read in `zone`); until takes in the
// whole of the day, minute, second or millisecond it names.
struct Filter {
    std::optional<std::string> unit;
    std::optional<std::string> model;
    std::optional<std::string> station;
    std::optional<std::string> since;
    std::optional<std::string> until;
    Zone zone = Zone::Local;
};

struct SessionView {
    SessionInfo session;
    std::vector<EventRow> events;
};

// Where the records are: online (the target answers) or offline with this many items waiting
// in the spool. A local file is always online.
struct StoreState {
    bool remote = false;
    bool online = true;
    std::int64_t waiting = 0;
    std::string problem;  // while offline: why the server was last not usable
};

// The production line: one claim of a serial for a unit. The first claim of a serial makes a
// new unit; each later one is a rework. A serial text is used once over all models; its
// serial number (when not 0) once per EDID vendor and product code.
struct ReserveRequest {
    std::string serial;
    std::optional<std::string> unit;   // the scanned code
    std::optional<std::string> model;
    std::string product;               // the EDID's vendor and product code: "ABC:1234"
    std::optional<std::uint32_t> serial_number;  // as the EDID carries it; none or 0: none
    bool rework = false;               // the operator confirmed the unit is being reworked
    bool offline_block = false;        // the serial comes from the station's own offline block
};

enum class ClaimResult { Passed, Failed };

// The run that holds (or held) a claim.
struct ClaimHolder {
    std::string station;
    std::string host;
    std::int64_t pid = 0;
    std::string since;      // the claim's time
    std::string last_sign;  // its run's last heartbeat (or the claim's time)
    bool alive = false;     // its run is not known to be over
};

// How long a run on another host (or an earlier boot) may be silent before its claims are
// taken as those of a run that is over. A run beats every kBeatSeconds while it claims.
inline constexpr int kHolderSilenceSeconds = 60;
inline constexpr int kBeatSeconds = 5;

struct Reservation {
    enum class Outcome {
        Reserved,     // claim is this station's
        Taken,        // the serial passed before, or another station holds it: see reason
        Offline,      // the records cannot be reached, so no serial can be reserved
        Error,        // the store refused: see reason
    };
    Outcome outcome = Outcome::Error;
    std::int64_t claim = 0;
    bool rework = false;
    std::string reason;
    // For Taken: the claim in the way, and whether a confirmed rework may take the serial (it
    // passed before, or its run is over); never while its run lives or for a serial number
    // that another serial text has.
    ClaimHolder holder;
    std::optional<ClaimResult> held_result;
    bool reworkable = false;
};

enum class ReportBy { None, Hour, Day, Station, Model, Operator };
std::optional<ReportBy> report_by_from_text(std::string_view text);

struct ReportQuery {
    std::optional<std::string> since;
    std::optional<std::string> until;
    ReportBy by = ReportBy::None;
    Zone zone = Zone::Local;  // hours and days are this zone's; times without a zone are read in it
    bool over_time = false;   // also count by hour, for a chart
    bool lists = true;        // the failed units and the duplicates too, not the counts only
};

// A unit is one monitor: a serial's first try, or a serial first seen in the period (or the
// group) as a rework. Every unit is a first-try pass, a rework pass or failed (its tries so
// far did not pass), so no column is ever larger than the units.
struct ReportCounts {
    std::string key;
    std::int64_t units = 0;
    std::int64_t passed = 0;         // first_pass + rework_passes
    std::int64_t first_pass = 0;     // passed at their first try
    std::int64_t rework_passes = 0;  // passed after a failed try, or as a rework
    std::int64_t failed = 0;
    std::int64_t tries = 0;
    std::int64_t reworks = 0;        // tries that were reworks
    std::vector<std::pair<std::string, std::int64_t>> failures;  // failed tries by reason, most first
    double first_pass_yield() const;
};

// One try of a unit, as the report lists the failed ones and the passes that share a serial.
struct UnitTry {
    std::string time;
    std::string station;
    std::string operator_name;
    std::string model;
    std::string code;
    std::string serial_text;
    std::optional<std::int64_t> serial_number;
    std::string reason;  // "cut off" for a try with no outcome
    std::string detail;
    bool rework = false;
    std::int64_t claim = 0;
};
inline constexpr const char* kCutOff = "cut off";

// A serial text, or a serial number, that passed on more than one unit.
struct Duplicate {
    std::optional<std::string> serial_text;
    std::optional<std::int64_t> serial_number;
    std::vector<UnitTry> passes;
};

struct Report {
    ReportCounts total;
    std::vector<ReportCounts> groups;     // empty when not grouped
    std::vector<ReportCounts> over_time;  // by hour, when asked
    std::vector<UnitTry> failed_units;    // failed and cut-off tries, in time order
    std::vector<Duplicate> duplicates;
    std::optional<std::string> since;     // the period, as stored times
    std::optional<std::string> until;
    Zone zone = Zone::Local;
    std::string made;                     // when the report was made
};

}  // namespace records
