// The command table and the run of one command.
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bus/transport.h"
#include "cli/command_list.h"
#include "cli/command_util.h"

namespace {

// Keep the groups together: --help lists the commands in this order.
const std::array kCommands{
    Command{"detect", "[--json]", "list the buses and whether a display answers", 0, 0, kOptJson, BusUse::none,
            cmd_detect},
    Command{"eeprom dump", "[--block B|all] [--format hex|bin] [-o FILE]",
            "print EEPROM blocks (default all four)", 0, 0, kOptBlock | kOptFormat | kOptOutput, BusUse::always,
            cmd_eeprom_dump},
    Command{"eeprom backup", "FILE", "save the whole EEPROM, read twice, as 1024 bytes", 1, 1, 0, BusUse::always,
            cmd_eeprom_backup},
    Command{"eeprom restore", "FILE [--block B]", "write an image back and verify every byte", 1, 1, kOptBlock,
            BusUse::always, cmd_eeprom_restore},
    Command{"edid read", "[--ddc] [-o FILE]", "read the EDID (raw, or hex on a terminal)", 0, 0, kOptOutput | kOptDdc,
            BusUse::always, cmd_edid_read},
    Command{"edid write", "MODEL.SFD|FILE [--force]", "check an EDID, write it and verify it", 1, 1,
            kOptForce, BusUse::always, cmd_edid_write},
    Command{"edid decode", "[FILE|-|--ddc] [--json]", "decode and check an EDID (file, model or monitor)", 0, 1,
            kOptJson | kOptDdc, BusUse::without_file, cmd_edid_decode},
    Command{"model show", "FILE.SFD [--json]", "print a model record (for scripts: --json)", 1, 1, kOptJson, BusUse::none,
            cmd_model_show},
    Command{"model diff", "A.SFD B.SFD", "list the fields that differ (status 1 if any)", 2, 2, 0, BusUse::none,
            cmd_model_diff},
    Command{"model export-edid", "FILE.SFD OUT.bin [--force]", "save the model's EDID as 128 raw bytes", 2, 2,
            kOptForce, BusUse::none,
            cmd_model_export_edid},
    Command{"model set-edid", "FILE.SFD [FIELD OPTION]...",
            "set fields of the model's EDID (options below)", 1, 1, kOptEdidFields, BusUse::none, cmd_model_set_edid},
    Command{"model import-edid", "FILE.SFD IN [--force]", "put an EDID file into the model (checksum fixed)", 2, 2, kOptForce,
            BusUse::none, cmd_model_import_edid},
    Command{"line", "MODEL.SFD [--serial-slice A-B] [--made YYYY-Www] ...",
            "the station screen of the production line", 1, 1,
            kOptSerialSlice | kOptSerialNumber | kOptMade | kOptOfflineSerials | kOptCodePattern | kOptWaitSwap,
            BusUse::always, cmd_line},
    Command{"unit", "MODEL.SFD CODE [--rework] [--serial-slice A-B] ...",
            "one unit: serialise, write, verify, record", 2, 2,
            kOptSerialSlice | kOptSerialNumber | kOptMade | kOptOfflineSerials | kOptCodePattern | kOptRework | kOptJson,
            BusUse::always, cmd_unit},
    Command{"records list", "[FILTER]... [--json|--csv]",
            "list the recorded events (filters: see Records)", 0, 0, kOptModel | kOptSince | kOptUntil | kOptUtc | kOptJson | kOptCsv,
            BusUse::none, cmd_records_list},
    Command{"records show", "SESSION|EVENT", "show a recorded session or event", 1, 1, 0, BusUse::none, cmd_records_show},
    Command{"records sync", "[--force]", "send the events waiting in the spool to the server", 0, 0, kOptForce,
            BusUse::none, cmd_records_sync},
    Command{"records report", "[--since T] [--until T] [--by GROUP] [--json] [--html FILE]",
            "units, yield, reworks, failures of the line", 0, 0,
            kOptSince | kOptUntil | kOptUtc | kOptBy | kOptJson | kOptHtml, BusUse::none, cmd_records_report},
    Command{"probe", "[--json]", "does a display answer? (line levels first)", 0, 0, kOptJson, BusUse::always, cmd_probe},
    Command{"vcp set", "CODE VALUE", "send one Set-VCP frame (CODE hex, VALUE 0-255)", 2, 2, 0, BusUse::always,
            cmd_vcp_set},
    Command{"raster", "[MODEL.SFD] --png FILE|--svg FILE|--watch [--html FILE]",
            "the simulated monitor's picture, or its live view", 0, 1,
            kOptPng | kOptSvg | kOptSize | kOptWatch | kOptHtml | kOptMode | kOptGraphics, BusUse::none,
            cmd_raster},
};

// Splits at single spaces, so "eeprom dump" gives two words. The terminating null is handled like
// a space, which is what pushes the last word; two spaces in a row would give an empty word
// between them.
std::vector<std::string> words_of(const char* name) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = name;; ++p) {
        if (*p == ' ' || *p == '\0') {
            words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

}  // namespace

// The span points into the static table, so it stays valid for as long as the program runs.
std::span<const Command> command_table() { return kCommands; }

// Matches the leading words against the table and leaves the rest as arguments: "edid decode
// a.bin" finds "edid decode" with used at 2. On no match it returns null and leaves used alone.
// The group flag then tells a known first word with a missing or wrong second one, such as "edid"
// alone, from a word that starts no command of several words.
const Command* find_command(const std::vector<std::string>& words, int& used, bool& group) {
    group = false;
    for (const Command& c : kCommands) {
        const std::vector<std::string> name = words_of(c.name);
        if (words.empty() || name[0] != words[0]) continue;
        if (name.size() > 1) group = true;
        // This must come after group is set, so that a lone group word is still recognised. It
        // also keeps words[i] below within range.
        if (name.size() > words.size()) continue;
        bool same = true;
        for (std::size_t i = 1; i < name.size(); ++i) same = same && name[i] == words[i];
        // The first match in table order wins, so a one-word command named like a group would hide
        // any entries of that group placed after it.
        if (same) {
            used = static_cast<int>(name.size());
            return &c;
        }
    }
    return nullptr;
}

// For "model" this gives "show, diff, export-edid, set-edid, import-edid", in table order. A
// one-word command or an unknown word gives an empty string.
std::string commands_of_group(const std::string& group) {
    std::string list;
    for (const Command& c : kCommands) {
        const std::vector<std::string> name = words_of(c.name);
        if (name.size() < 2 || name[0] != group) continue;
        if (!list.empty()) list += ", ";
        list += name[1];
    }
    return list;
}

int run_command(const AppOptions& opts, CommandIo& io, const BusOpener& open_bus) {
    int used = 0;
    bool group = false;
    const Command* c = find_command(opts.command, used, group);
    if (c == nullptr) return kExitUsage;  // the parser has said why already
    const CommandArgs args(opts.command.begin() + used, opts.command.end());
    std::unique_ptr<CommandBus> bus;
    const bool bus_used = c->bus == BusUse::always || (c->bus == BusUse::without_file && args.empty());
    if (bus_used) bus = open_bus(opts);
    // A bus that cannot be used stops the command here, with the one line that says why.
    if (bus && !bus->unusable().empty()) {
        const std::string why = bus->unusable();
        bus->finish();
        return checked_output(io.out, io.err, command_error(io, kExitBus, why));
    }
    io.bus = bus.get();
    int status = c->run(opts, args, io);
    io.bus = nullptr;
    if (const std::string doubt = bus_doubt(); bus && !doubt.empty()) std::fprintf(io.err, "iicadj: note: %s\n", doubt.c_str());
    // A trace or monitor state that could not be kept fails the command too.
    if (bus) status = std::max(status, bus->finish());
    return checked_output(io.out, io.err, status);
}
