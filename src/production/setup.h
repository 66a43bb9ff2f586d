#pragma once
// A station's set-up from the option texts a run was given.
#include <ctime>
#include <optional>
#include <string>

#include "production/unit.h"

namespace line {

struct SetupTexts {
    std::string model_file;
    std::string station;
    std::string serial_slice;     // empty: the whole code
    std::string serial_number;    // empty: digits
    std::string made;             // empty: the ISO week of today
    std::string offline_serials;  // empty: none
    std::string code_pattern;     // empty: any code (whose serial has no inner space)
};

// Nothing, with the reason, when an option or the model file cannot be used.
std::optional<StationSetup> make_setup(const SetupTexts& texts, std::time_t today, std::string& why);

}  // namespace line
