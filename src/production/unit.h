#pragma once
// One unit on the production line: the code scanned, its serial made and reserved in the
// records, the display waited for, the serialised EDID checked, written, verified and read
// back as a PC reads it, and the unit recorded. The station screen and the `unit` command both
// run this.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "edid/block.h"
#include "production/code_pattern.h"
#include "production/serial.h"
#include "records/store.h"

namespace line {

// A model's EDID as the model file holds it.
struct ModelEdid {
    std::string file;   // the model file, as given
    std::string name;   // its file name, without the directories: as the records and screen name it
    edid::Block block{};
};
// Reads the model file; nothing, with the reason, when it is not one.
std::optional<ModelEdid> load_model(const std::string& path, std::string& why);

// What a station is set up with for a shift.
struct StationSetup {
    std::string station;  // as the records' session names it
    ModelEdid model;
    SerialRule rule;
    Week made;
    std::optional<SerialBlock> offline_serials;
    // The codes this line takes. Without one, a serial text with a space inside is refused (a
    // misread); with one, the pattern says what a good code is.
    std::optional<CodePattern> code_pattern;
};

enum class Verdict {
    Pass,
    BadCode,        // the code gives no valid serial: nothing reserved, nothing written
    ModelRefused,   // the serialised EDID has an error: nothing reserved, nothing written
    Taken,          // the serial is used already: no bus traffic
    RecordsError,   // the records refused, or are offline with no block for this serial
    BusUnusable,    // the bus could not be opened: nothing reserved
    NoDisplay,      // the display did not answer within the bound
    VerifyFailed,
    InspectionFailed,
};
const char* verdict_text(Verdict verdict);  // "pass", "no display", ...

// How long each step took, in milliseconds.
struct StepTimes {
    std::int64_t reserve = 0;
    std::int64_t presence = 0;
    std::int64_t write = 0;
    std::int64_t inspect = 0;
    std::int64_t record = 0;
};

struct UnitResult {
    Verdict verdict = Verdict::BadCode;
    std::string reason;        // one line: why it did not pass
    std::string code;
    UnitSerial serial;
    std::string made;          // YYYY-Www
    bool rework = false;
    bool offline = false;      // the serial came from the station's offline block
    int verify_errors = 0;
    std::string inspection;    // "ok" or what differed
    std::string inspection_via;   // "ddc": read at 0x50 as a PC reads it; "display": through the display
    std::string inspection_note;  // why it was not read at 0x50; "" when it was
    StepTimes times;
    std::string event_id;
    edid::Block written{};     // what was meant for the monitor
    bool touched = false;      // the write to the monitor began
    bool reworkable = false;   // Taken: a confirmed rework may take the serial
    bool passed() const { return verdict == Verdict::Pass; }
    // Refused before the monitor was touched: the unit is as it came, neither passed nor failed.
    bool untouched_refusal() const { return !passed() && !touched && verdict != Verdict::NoDisplay; }
};

// How the inspection read the EDID back, as the unit's event records it.
inline constexpr const char* kInspectionDdc = "ddc";
inline constexpr const char* kInspectionDisplay = "display";
// A unit whose DDC port still serves the EDID of before the write.
inline constexpr const char* kStaleDdcReason =
    "the PC still reads the old EDID: power the monitor off and on, then scan again";

// What the station's face is told while a unit runs.
struct UnitHooks {
    std::function<void(std::string_view step)> on_step;  // "reserving", "waiting for the display", ...
};

// The serialised EDID of a unit from the model's: serial, serial text and week set. The reason
// when a field does not fit or a check finds an error.
std::optional<edid::Block> serialised_edid(const StationSetup& setup, const UnitSerial& serial, std::string& why);

// The EDID's vendor and product code, as the records key serial numbers by: "ABC:1234".
std::string product_key(const edid::Block& block);

// Runs one unit. rework: the operator has confirmed that a unit whose serial passed before is
// being reworked. A station's own interrupted unit (its claim with no result, its run over) is
// a rework too; a claim whose run lives is never taken.
UnitResult run_unit(records::Store& store, const StationSetup& setup, std::string_view code, bool rework,
                    const UnitHooks& hooks = {});

}  // namespace line
