// The option texts of a station, checked before any unit.
#include "production/setup.h"

namespace line {

// A text left empty keeps the default that StationSetup already holds. The first text that fails
// ends the set-up, so why carries the reason of that one alone.
std::optional<StationSetup> make_setup(const SetupTexts& texts, std::time_t today, std::string& why) {
    StationSetup setup;
    setup.station = texts.station;
    if (!texts.serial_slice.empty()) {
        const std::optional<Slice> slice = parse_slice(texts.serial_slice, why);
        if (!slice) return std::nullopt;
        setup.rule.slice = *slice;
    }
    if (!texts.serial_number.empty()) {
        const std::optional<SerialNumber> number = parse_serial_number(texts.serial_number, why);
        if (!number) return std::nullopt;
        setup.rule.number = *number;
    }
    if (!texts.made.empty()) {
        const std::optional<Week> week = parse_week(texts.made, why);
        if (!week) return std::nullopt;
        setup.made = *week;
    } else {
        // Worked out once, here: a set-up still in use after Sunday midnight goes on giving its
        // units the week it started with.
        setup.made = iso_week_of(today);
    }
    if (!texts.offline_serials.empty()) {
        setup.offline_serials = parse_serial_block(texts.offline_serials, why);
        if (!setup.offline_serials) return std::nullopt;
        // Needs rule.number settled above. run_unit looks a unit's number up in the block, so
        // without numbers no unit could ever fall inside it.
        if (setup.rule.number == SerialNumber::None) {
            why = "--offline-serials needs serial numbers (--serial-number digits)";
            return std::nullopt;
        }
    }
    if (!texts.code_pattern.empty()) {
        setup.code_pattern = CodePattern::compile(texts.code_pattern, why);
        if (!setup.code_pattern) return std::nullopt;
    }
    // The file is read last, so a bad option text is reported before the disk is touched.
    std::optional<ModelEdid> model = load_model(texts.model_file, why);
    if (!model) return std::nullopt;
    setup.model = std::move(*model);
    return setup;
}

}  // namespace line
