#include "sim/faults.h"

#include <charconv>

const char* const kSimFaultHelp =
    "    absent         no monitor on the bus\n"
    "    busy=N         address refused the first N times (presence checks)\n"
    "    nack=M:K       byte K of frame M (from 1) refused; K=0 is the first address\n"
    "                   sent after frame M-1, often a presence check\n"
    "    stretch=N      SCL held low for N status reads after each falling edge\n"
    "    sda-low        SDA stuck low\n"
    "    eeprom-ro      EEPROM ignores writes\n"
    "    corrupt=I[:X]  byte I (0-127) of every block read XORed with X (default FF)\n";

namespace {

constexpr long kMaxCount = 1'000'000;
constexpr int kMaxFrameByte = 127 + 4;  // address, source, length, 127 payload bytes, checksum
constexpr int kBlockBytes = 128;

bool parse_number(std::string_view text, long lo, long hi, long& out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}

// Splits "A:B" into its parts; second is empty when there is no colon.
void split_pair(std::string_view text, std::string_view& first, std::string_view& second) {
    auto colon = text.find(':');
    first = text.substr(0, colon);
    second = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
}

}  // namespace

bool parse_sim_fault(std::string_view fault_text, SimFaults& faults, std::string& error) {
    auto eq = fault_text.find('=');
    std::string_view name = fault_text.substr(0, eq);
    std::string_view arg = eq == std::string_view::npos ? std::string_view{} : fault_text.substr(eq + 1);
    const bool has_arg = eq != std::string_view::npos;
    auto bad = [&](const char* why) {
        error = "bad --sim-fault '" + std::string(fault_text) + "': " + why;
        return false;
    };
    long n = 0;
    if (name == "absent" && !has_arg) {
        faults.absent = true;
    } else if (name == "sda-low" && !has_arg) {
        faults.sda_stuck_low = true;
    } else if (name == "eeprom-ro" && !has_arg) {
        faults.eeprom_read_only = true;
    } else if (name == "busy") {
        if (!parse_number(arg, 0, kMaxCount, n)) return bad("busy=N wants a count");
        faults.busy_checks = static_cast<int>(n);
    } else if (name == "stretch") {
        if (!parse_number(arg, 0, kMaxCount, n)) return bad("stretch=N wants a count of reads");
        faults.stretch_reads = static_cast<int>(n);
    } else if (name == "nack") {
        std::string_view m, k;
        split_pair(arg, m, k);
        long frame = 0, byte = 0;
        if (!parse_number(m, 1, kMaxCount, frame) || !parse_number(k, 0, kMaxFrameByte, byte))
            return bad("nack=M:K wants a frame from 1 and a byte from 0");
        faults.nacks.push_back({static_cast<int>(frame), static_cast<int>(byte), false});
    } else if (name == "corrupt") {
        std::string_view i, x;
        split_pair(arg, i, x);
        long index = 0, mask = 0xFF;
        if (!parse_number(i, 0, kBlockBytes - 1, index)) return bad("corrupt=I wants a byte index 0-127");
        if (!x.empty() && !parse_number(x, 1, 0xFF, mask)) return bad("corrupt=I:X wants a mask 1-0xFF");
        if (arg.find(':') != std::string_view::npos && x.empty()) return bad("corrupt=I:X wants a mask");
        faults.corrupt.push_back({static_cast<int>(index), static_cast<std::uint8_t>(mask)});
    } else {
        return bad("unknown fault");
    }
    return true;
}
