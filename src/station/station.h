#pragma once
// The station screen: the program's 80x25 look for an operator with a bar-code scanner (a
// code typed and Enter). It shows the model, the station, the records' state, today's count and
// first-pass yield, the last ten units, and after each unit a large PASS or FAIL with the
// reason. Esc asks before leaving.
#include <deque>
#include <string>

#include "production/unit.h"
#include "records/store.h"

namespace line {

// One unit as the list of the last ten shows it.
struct ShownUnit {
    std::string code;
    std::string serial;
    bool passed = false;
    std::string reason;
};

struct StationView {
    std::string model;
    std::string station;
    std::string records;        // "online", "offline, 3 waiting"
    long long today_units = -1; // -1: not known (the records are away)
    double today_yield = 0;
    std::deque<ShownUnit> last;  // newest first, at most ten
    std::string scan;            // what has been typed of the next code
    std::string help;            // the help strip's line
};

inline constexpr std::size_t kLastUnits = 10;
inline constexpr std::size_t kMaxCode = 48;  // longer input is not a code from a scanner

void draw_station(const StationView& view);
// The verdict, large, in the work area: PASS in green, FAIL in red, and the reason under it.
void draw_verdict(bool passed, const std::string& reason);
void clear_verdict();

// Runs the station until the operator leaves (Esc, then Y). Returns the number of units run.
int run_station_screen(records::Store& store, const StationSetup& setup);

}  // namespace line
