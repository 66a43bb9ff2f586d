#pragma once
// The station screen: the program's 80x25 look for an operator with a bar-code scanner (a
// code typed and Enter, in one burst). It shows the model, the station, the operator, the
// records' state, the station's count and first-pass yield of the local day, its last ten
// units from the records, and after each scan a large verdict with the reason and what to do
// next: PASS, FAIL, or NOT TESTED for a scan refused before the monitor was touched. A scan
// is taken only when the station can act on it: keys typed while a unit runs are refused,
// and a question is answered by a key pressed alone. Esc asks before leaving; F2 changes
// the operator.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "production/unit.h"
#include "records/store.h"

namespace line {

// One unit as the list of the last ten shows it.
struct ShownUnit {
    std::string serial;
    std::optional<bool> passed;  // none: cut off, no result
    std::string reason;
};

struct StationView {
    std::string model;
    std::string station;
    std::string operator_name;
    std::string records;        // "online", "offline, 3 waiting"
    long long today_units = -1; // -1: not known (the records are away)
    double today_yield = 0;
    std::deque<ShownUnit> last;  // newest first, at most ten
    std::string scan;            // what has been typed of the next code
    std::string help;            // the help strip's line
};

enum class VerdictKind { Pass, Fail, NotTested };

// What the verdict area shows: the word, the reason (wrapped whole) and what to do next.
struct VerdictShown {
    VerdictKind kind = VerdictKind::Fail;
    std::string reason;
    std::string next;
};

inline constexpr std::size_t kLastUnits = 10;
inline constexpr std::size_t kMaxCode = 48;  // longer input is not a code from a scanner

void draw_station(const StationView& view);
void draw_code(const std::string& scan);  // the code field, as typed so far
// The records' state row; the cursor goes back to the code field.
void draw_records(const std::string& state, const std::string& scan);
void draw_verdict(const VerdictShown& verdict);
void clear_verdict();
// The row under the code: what the station is doing or waiting for ("writing: do not
// unplug"); alert draws it in the colours of a warning.
void draw_status(const std::string& text, bool alert);
// A question, whole, where the reason goes.
void draw_question(const std::string& question);
void help_line(std::string_view text);

// The colours a verdict's word is drawn in (its letters and its panel).
std::uint8_t verdict_attr(VerdictKind kind);
// The colours of PASS and FAIL in the list of the last units.
std::uint8_t list_attr(bool passed);
// Text in lines of at most width characters, broken at spaces (a word longer than a line is
// cut at its end).
std::vector<std::string> wrap_words(const std::string& text, std::size_t width);

// The verdict of a unit's result as the operator is to read it.
VerdictShown verdict_of(const UnitResult& r);

struct StationOptions {
    // After a PASS or FAIL, wait until the display has gone silent and answers again (the
    // monitor on the fixture was changed) before the next scan is taken.
    bool wait_swap = false;
};

// Runs the station until the operator leaves (Esc, then Y). Returns the number of units run.
int run_station_screen(records::Store& store, const StationSetup& setup, const StationOptions& options = {});

}  // namespace line
