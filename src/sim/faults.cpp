/*
 * Turns a fault's command-line text into settings in SimFaults, and produces the help and the name
 * list for the same faults. One constant table drives all of it: parse_sim_fault cuts the text at
 * '=', finds the row by name and hands the value to that row's parser, while sim_fault_help and
 * sim_fault_names walk the rows in order. Faults build up in the caller's SimFaults over repeated
 * calls, and a refused text leaves that object as it was.
 */
#include "sim/faults.h"

#include "platform/os/number_text.h"

#include <array>

namespace {

// Small enough for an int, so the parsers' casts from long lose nothing.
constexpr long kMaxCount = 1'000'000;
constexpr int kMaxFrameByte = 127 + 4;  // address, source, length, 127 payload bytes, checksum
constexpr int kBlockBytes = 128;
constexpr int kHelpIndent = 4;
constexpr int kHelpColumn = 19;  // where the explanation starts

// Splits "A:B" into its parts; second is empty when there is no colon.
bool split_pair(std::string_view text, std::string_view& first, std::string_view& second) {
    // Without a colon, find gives npos and substr then takes the whole text as first. The result
    // tells "5" from "5:", whose second parts are both empty.
    auto colon = text.find(':');
    first = text.substr(0, colon);
    second = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    return colon != std::string_view::npos;
}

// Each parser takes the text after '=' (empty when there was none); it returns an empty
// string when the fault was added, else what the argument should have been.
using FaultParser = const char* (*)(std::string_view arg, SimFaults& faults);

struct FaultEntry {
    const char* name;
    const char* argument;  // as the help shows it after '=', nullptr for a fault without one
    const char* help;      // one or more lines, '\n' between them
    // Called only once parse_sim_fault has refused a value given to a fault without one, so those
    // rows' parsers can ignore their text.
    FaultParser parse;
};

// A count is assigned, not added: busy=3 followed by busy=5 leaves 5. Faults of the nack and
// corrupt kinds pile up in their vectors instead.
const char* parse_busy(std::string_view arg, SimFaults& f) {
    long n = 0;
    if (!parse_number(arg, 0, kMaxCount, n)) return "busy=N wants a count";
    f.busy_checks = static_cast<int>(n);
    return "";
}

const char* parse_stretch(std::string_view arg, SimFaults& f) {
    long n = 0;
    if (!parse_number(arg, 0, kMaxCount, n)) return "stretch=N wants a count of reads";
    f.stretch_reads = static_cast<int>(n);
    return "";
}

const char* parse_slow_clear(std::string_view arg, SimFaults& f) {
    long n = 0;
    if (!parse_number(arg, 0, kMaxCount, n)) return "slow-clear=N wants a count of reads";
    f.clear_after_reads = static_cast<int>(n);
    return "";
}

const char* parse_nack(std::string_view arg, SimFaults& f) {
    std::string_view m, k;
    split_pair(arg, m, k);
    long frame = 0, byte = 0;
    if (!parse_number(m, 1, kMaxCount, frame) || !parse_number(k, 0, kMaxFrameByte, byte))
        return "nack=M:K wants a frame from 1 and a byte from 0";
    // nack=2:0 becomes frame 2, byte 0, not yet fired.
    f.nacks.push_back({static_cast<int>(frame), static_cast<int>(byte), false});
    return "";
}

const char* parse_corrupt(std::string_view arg, SimFaults& f) {
    std::string_view i, x;
    const bool has_mask = split_pair(arg, i, x);
    long index = 0, mask = 0xFF;
    if (!parse_number(i, 0, kBlockBytes - 1, index)) return "corrupt=I wants a byte index 0-127";
    // Zero is refused because XOR with 0 would change nothing. corrupt=5 keeps the mask FF,
    // corrupt=5:01 flips only the lowest bit of byte 5.
    if (has_mask && !parse_hex(x, 1, 0xFF, mask)) return "corrupt=I:X wants a hexadecimal mask 01-FF";
    f.corrupt.push_back({static_cast<int>(index), static_cast<std::uint8_t>(mask)});
    return "";
}

// Row order is the order of the help and of the names. The array size must match the rows: one too
// large leaves a row with a null name, which the lookup would compare against.
const std::array<FaultEntry, 10> kFaults{{
    {"absent", nullptr, "no monitor on the bus",
     [](std::string_view, SimFaults& f) -> const char* { f.absent = true; return ""; }},
    {"busy", "N", "address refused the first N times (presence checks)", parse_busy},
    {"nack", "M:K",
     "byte K of frame M (from 1) refused; K=0: the first address\n"
     "sent after frame M-1, often a presence check",
     parse_nack},
    {"stretch", "N", "SCL held low for N status reads after each falling edge", parse_stretch},
    {"sda-low", nullptr, "SDA stuck low", [](std::string_view, SimFaults& f) -> const char* { f.sda_stuck_low = true; return ""; }},
    {"eeprom-ro", nullptr, "EEPROM ignores writes",
     [](std::string_view, SimFaults& f) -> const char* { f.eeprom_read_only = true; return ""; }},
    {"corrupt", "I[:X]", "byte I (0-127) of every read XORed with hex X (default FF)", parse_corrupt},
    {"slow-clear", "N", "EEPROM clear seen only after N more read requests", parse_slow_clear},
    {"ddc-stale", nullptr,
     "the EDID at 0x50 stays as it was at the start; a run\n"
     "without the fault is the monitor switched off and on",
     [](std::string_view, SimFaults& f) -> const char* { f.ddc_stale = true; return ""; }},
    {"ddc-absent", nullptr, "no device at 0x50 (no DDC2B EDID read)",
     [](std::string_view, SimFaults& f) -> const char* { f.ddc_absent = true; return ""; }},
}};

}  // namespace

bool parse_sim_fault(std::string_view fault_text, SimFaults& faults, std::string& error) {
    const auto eq = fault_text.find('=');
    const std::string_view name = fault_text.substr(0, eq);
    const bool has_arg = eq != std::string_view::npos;
    // "busy" and "busy=" both give an empty value here; has_arg keeps them apart, so "absent=" is
    // refused although nothing follows the sign.
    const std::string_view arg = has_arg ? fault_text.substr(eq + 1) : std::string_view{};
    auto bad = [&](std::string_view why) {
        error = "bad --sim-fault '" + std::string(fault_text) + "': " + std::string(why);
        return false;
    };
    for (const FaultEntry& entry : kFaults) {
        if (name != entry.name) continue;
        if (entry.argument == nullptr && has_arg) return bad(std::string(entry.name) + " takes no value");
        // The parser works on a copy, which replaces the caller's faults only on success.
        SimFaults added = faults;
        const std::string_view why = entry.parse(arg, added);
        if (!why.empty()) return bad(why);
        faults = std::move(added);
        return true;
    }
    return bad("unknown fault");
}

std::string sim_fault_help() {
    std::string out;
    for (const FaultEntry& entry : kFaults) {
        std::string head(kHelpIndent, ' ');
        head += entry.name;
        if (entry.argument != nullptr) head += std::string("=") + entry.argument;
        std::string_view help = entry.help;
        bool first = true;
        while (!help.empty()) {
            const auto nl = help.find('\n');
            const std::string_view line = help.substr(0, nl);
            std::string lead = first ? head : std::string();
            // Pads to column 19, or by one space when the head is too long for that.
            // "corrupt=I[:X]" with its indent takes 17 characters and gets two spaces; a
            // continuation line starts empty and gets all 19.
            lead.resize(static_cast<std::size_t>(kHelpColumn) > lead.size() + 1 ? kHelpColumn : lead.size() + 1, ' ');
            out += lead;
            out += line;
            out += '\n';
            first = false;
            // After the last line the rest becomes empty, which ends the loop.
            help = nl == std::string_view::npos ? std::string_view{} : help.substr(nl + 1);
        }
    }
    return out;
}

std::vector<std::string> sim_fault_names() {
    std::vector<std::string> names;
    for (const FaultEntry& entry : kFaults) names.emplace_back(entry.name);
    return names;
}
