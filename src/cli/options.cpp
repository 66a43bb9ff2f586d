// GNU command line: getopt_long with unambiguous abbreviations, options before or after the
// command, `--` ending the options. One table gives the parser and the help.
#include "cli/options.h"
#include "cli/command_util.h"

#include <getopt.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/commands.h"
#include "records/stamps.h"
#include "records/target.h"
#include "sim/faults.h"

#ifndef IICADJ_VERSION
// Applies when the build defines no version of its own; --version prints it after the program's
// name.
#define IICADJ_VERSION "0.0.0"
#endif

namespace {

// Opens the program's own messages and also replaces argv[0] in parse_options, so getopt's
// messages carry the same name.
constexpr const char* kProgram = "iicadj";
constexpr const char* kTryHelp = "Try 'iicadj --help' for more information.\n";
constexpr std::size_t kHelpColumn = 28;  // where an option's explanation starts
// What --version says after the version, in the words GNU programs use.
constexpr const char* kLicenceLines =
    "Copyright (C) 2026 the iicadj developers\n"
    "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// These values are what getopt_long returns. Options with a short form use that letter, which
// makes -b and --bus arrive as the same id. The long-only ones count up from 0x100, above the
// range of a char, so they cannot collide with a letter, with '?' for an error or with 1 for a
// plain word.
enum OptionId : int {
    kHelp = 'h',
    kVersion = 'V',
    kOutput = 'o',
    kBus = 'b',
    kDir = 'C',
    kPort = 0x100,
    kI2c,
    kPortKhz,
    kBusKhzAlias,
    kWaitFactor,
    kTries,
    kTrace,
    kSimulate,
    kMonitorState,
    kSimFault,
    kAscii,
    kBlock,
    kFormat,
    kJson,
    kForce,
    kSerial,
    kSerialText,
    kModelYear,
    kName,
    kProduct,
    kRecords,
    kRecordsSpool,
    kRecordsTimeout,
    kStation,
    kOperator,
    kUnit,
    kSerialSlice,
    kSerialNumber,
    kMade,
    kOfflineSerials,
    kRework,
    kCodePattern,
    kWaitSwap,
    kSince,
    kBy,
    kHtml,
    kModel,
    kUntil,
    kCsv,
    kDdc,
    kPng,
    kSvg,
    kSize,
    kWatch,
    kMode,
    kGraphics,
    kUtc,
};

// One row serves getopt's tables, the help listing and the error messages. argument decides
// whether a value is required. for_commands decides only under which heading --help lists the row;
// whether a command accepts the option is settled by command_option_of and the command's own mask.
struct OptionEntry {
    const char* name;
    char short_name;       // 0: long form only
    const char* argument;  // nullptr: takes no value
    const char* help;      // nullptr: an alias --help does not list
    OptionId id;
    bool for_commands;     // listed with the command options in --help
};

// The size must equal the number of rows: one row too many does not compile, but one too few
// leaves a row with a null name at the end, which getopt_long takes as the end of its table. A new
// option needs an id, a row here and a case in take_option, plus a case in command_option_of when
// it belongs to commands. --help lists the rows in this order.
constexpr std::array<OptionEntry, 52> kOptions{{
    {"dir", 'C', "DIR", "work in DIR, as make -C does (see below)", kDir, false},
    {"port", 0, "DEVICE", "printer port device (default /dev/parport0)", kPort, false},
    {"i2c", 0, "BUS", "an I2C bus: N, i2c-N, a path, a connector (VGA-1)", kI2c, false},
    {"bus", 'b', "N", "the same as --i2c N, as ddcutil writes it", kBus, false},
    {"port-khz", 0, "N", "slower printer-port clock, 1-25 kHz (default 25)", kPortKhz, false},
    // The old name of --port-khz, taken only when written out in full: as a prefix it would
    // catch --bus, the field's name for the adapter's number.
    {"bus-khz", 0, "N", nullptr, kBusKhzAlias, false},
    {"wait-factor", 0, "X", "make every protocol wait X times as long (1-10)", kWaitFactor, false},
    {"tries", 0, "N", "send a frame the display refused up to N times", kTries, false},
    {"trace", 0, "FILE", "record SCL and SDA into FILE as a VCD trace", kTrace, false},
    {"simulate", 0, nullptr, "use the built-in simulated monitor", kSimulate, false},
    {"monitor-state", 0, "FILE", "keep the simulated monitor's memory in FILE", kMonitorState, false},
    {"sim-fault", 0, "FAULT", "give the simulated monitor a fault (below)", kSimFault, false},
    {"ascii", 0, nullptr, "draw lines and shades in plain ASCII", kAscii, false},
    {"records", 0, "TARGET", "record what is done: a SQLite file or PostgreSQL", kRecords, false},
    {"station", 0, "NAME", "the station in the records (default: the host name)", kStation, false},
    {"operator", 0, "NAME", "the operator recorded (default: the login name)", kOperator, false},
    {"unit", 0, "ID", "the unit worked on (records list: the unit listed)", kUnit, false},
    {"records-spool", 0, "FILE", "where events wait while the server is away", kRecordsSpool, false},
    {"records-timeout", 0, "S", "give a records call up after S seconds (default 3)", kRecordsTimeout, false},
    {"help", 'h', nullptr, "show this help and exit", kHelp, false},
    {"version", 'V', nullptr, "show the version and exit", kVersion, false},
    {"block", 0, "B", "EEPROM block A8, AA, AC, AE, or all (dump)", kBlock, true},
    {"format", 0, "F", "dump format: hex (default) or bin", kFormat, true},
    {"output", 'o', "FILE", "write the result to FILE, not standard output", kOutput, true},
    {"json", 0, nullptr, "print as JSON (model show, edid decode, detect...)", kJson, true},
    {"force", 0, nullptr, "overwrite a model file; write a refused EDID", kForce, true},
    {"serial", 0, "N", "set-edid: the 32-bit serial number (0-4294967295)", kSerial, true},
    {"serial-text", 0, "S", "set-edid: the serial text, 1-13 ASCII characters", kSerialText, true},
    {"made", 0, "YYYY-Www", "set-edid, unit, line: ISO week made (2026-W03)", kMade, true},
    {"model-year", 0, "YYYY", "set-edid: a model year instead (EDID 1.4)", kModelYear, true},
    {"name", 0, "S", "set-edid: the product name, 1-13 ASCII characters", kName, true},
    {"product", 0, "N", "set-edid: the product code (0-65535)", kProduct, true},
    {"serial-slice", 0, "FROM-TO", "unit, line: the serial's positions in the code", kSerialSlice, true},
    {"serial-number", 0, "digits|none", "unit, line: the 32-bit serial from the digits", kSerialNumber, true},
    {"offline-serials", 0, "FROM-TO", "unit, line: serials for while records are away", kOfflineSerials, true},
    {"rework", 0, nullptr, "unit: the serial passed before; rework the unit", kRework, true},
    {"code-pattern", 0, "REGEX", "unit, line: refuse a code the ERE does not match", kCodePattern, true},
    {"wait-swap", 0, nullptr, "line: after a verdict, wait for the monitor's swap", kWaitSwap, true},
    {"since", 0, "TIME", "records: from TIME (2027-01-04, 2027-01-04 06:50)", kSince, true},
    {"by", 0, "GROUP", "report: hour, day, station, model or operator", kBy, true},
    {"html", 0, "FILE", "records report: also as a page with a chart", kHtml, true},
    {"model", 0, "NAME", "records list: the events of this model file", kModel, true},
    {"until", 0, "TIME", "records: to the end of the day, minute... TIME", kUntil, true},
    {"csv", 0, nullptr, "records list: print as CSV", kCsv, true},
    {"ddc", 0, nullptr, "edid read, decode: read at 0x50 as a PC does", kDdc, true},
    {"png", 0, "FILE", "raster: draw the picture into a PNG file", kPng, true},
    {"svg", 0, "FILE", "raster: draw the picture into an SVG file", kSvg, true},
    {"size", 0, "WxH", "raster: the picture's size (default 640x480)", kSize, true},
    {"watch", 0, nullptr, "raster: keep the picture up to date (q ends)", kWatch, true},
    {"mode", 0, "N", "raster: the display mode shown, 1-30 (default 1)", kMode, true},
    {"graphics", 0, "KIND", "raster --watch: symbols, sixel or kitty", kGraphics, true},
    {"utc", 0, nullptr, "records: times and report hours in UTC", kUtc, true},
}};

// Maps an option id to its bit in AppOptions::command_options and in a command's mask. Zero means
// the option is global: or-ing it in changes nothing, so check_command does not see it. A command
// option left out here would therefore be accepted silently with every command.
constexpr unsigned command_option_of(OptionId id) {
    switch (id) {
        case kBlock: return kOptBlock;
        case kFormat: return kOptFormat;
        case kOutput: return kOptOutput;
        case kJson: return kOptJson;
        case kForce: return kOptForce;
        case kSerial: return kOptSerial;
        case kSerialText: return kOptSerialText;
        case kModelYear: return kOptModelYear;
        case kName: return kOptName;
        case kProduct: return kOptProduct;
        case kSerialSlice: return kOptSerialSlice;
        case kSerialNumber: return kOptSerialNumber;
        case kMade: return kOptMade;
        case kOfflineSerials: return kOptOfflineSerials;
        case kRework: return kOptRework;
        case kCodePattern: return kOptCodePattern;
        case kWaitSwap: return kOptWaitSwap;
        case kSince: return kOptSince;
        case kBy: return kOptBy;
        case kHtml: return kOptHtml;
        case kModel: return kOptModel;
        case kUntil: return kOptUntil;
        case kCsv: return kOptCsv;
        case kDdc: return kOptDdc;
        case kPng: return kOptPng;
        case kSvg: return kOptSvg;
        case kSize: return kOptSize;
        case kWatch: return kOptWatch;
        case kMode: return kOptMode;
        case kGraphics: return kOptGraphics;
        case kUtc: return kOptUtc;
        default: return 0;
    }
}

// Finds the way back from a bit to its row, to name the option in a message. check_command passes
// only bits that take_option set from a row of this table, so it may use the result without a null
// test. Zero would match the first global option.
const OptionEntry* entry_of(unsigned command_option) {
    for (const OptionEntry& o : kOptions)
        if (command_option_of(o.id) == command_option) return &o;
    return nullptr;
}

// Returns the status as well as printing, so a caller can report and leave in one return
// statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, message.c_str(), kTryHelp);
    return kExitUsage;
}

// Builds the left column, such as "  -b, --bus N". Without a short form four spaces take the place
// of "-b, ", so the long names line up either way.
std::string option_label(const OptionEntry& o) {
    std::string s = "  ";
    s += o.short_name != 0 ? std::string("-") + o.short_name + ", " : std::string("    ");
    s += "--";
    s += o.name;
    if (o.argument != nullptr) s += std::string(" ") + o.argument;
    return s;
}

// One entry of a two-column list: the label, then the text from kHelpColumn (on the next
// line when the label is too long).
void add_entry(std::string& out, const std::string& label, const std::string& text) {
    out += label;
    // A label shares the line with its text only if two spaces fit between them: one of 26
    // characters gets exactly two, while one of 27 or more sends the text to the next line. The
    // test also keeps the subtraction below from going under zero, which would wrap around in an
    // unsigned type.
    if (label.size() + 1 >= kHelpColumn) {
        out += "\n";
        out += std::string(kHelpColumn, ' ');
    } else {
        out += std::string(kHelpColumn - label.size(), ' ');
    }
    out += text;
    out += "\n";
}

// from_chars stops at the first character it cannot use, so comparing end with the end of the text
// refuses leftovers: "25k" and "2.5" fail, as do a leading space and a plus sign. khz may already
// be overwritten when the range test fails, so it counts only when the result is true.
bool parse_khz(std::string_view v, int& khz) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), khz);
    return ec == std::errc{} && end == v.data() + v.size() && khz >= 1 && khz <= kMaxBusKhz;
}

// Seconds, a tenth at the least and a minute at the most, as milliseconds.
bool parse_records_timeout(std::string_view v, std::int64_t& ms) {
    constexpr double kMinSeconds = 0.1;
    constexpr double kMaxSeconds = 60.0;
    double seconds = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds, std::chars_format::fixed);
    // Written as a negated range so that NaN, which from_chars can read and which fails both
    // comparisons, is refused too.
    if (ec != std::errc{} || end != v.data() + v.size() || !(seconds >= kMinSeconds && seconds <= kMaxSeconds))
        return false;
    // Adding a half before the cut rounds to the nearest millisecond: 0.1237 gives 123.7, then
    // 124.2, then 124.
    ms = static_cast<std::int64_t>(seconds * 1000.0 + 0.5);
    return true;
}

// The fixed format takes plain decimals such as 1.5 but no exponent, so "1e0" stops at the e and
// is refused as leftover text. NaN fails the lower bound.
bool parse_wait_factor(std::string_view v, double& factor) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), factor, std::chars_format::fixed);
    return ec == std::errc{} && end == v.data() + v.size() && factor >= 1.0 && factor <= kMaxWaitFactorOption;
}

// The same rule as in parse_khz holds: the entire text must be used up, so "3x" fails.
bool parse_tries(std::string_view v, int& tries) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), tries);
    return ec == std::errc{} && end == v.data() + v.size() && tries >= 1 && tries <= kMaxTriesOption;
}

// Takes one option's value into opts. Returns an error message, or an empty string.
std::string take_option(OptionId id, const char* arg, AppOptions& opts) {
    // getopt leaves optarg null for an option without a value; the view is then empty instead of
    // being built from a null pointer.
    const std::string_view v = arg != nullptr ? arg : "";
    const OptionEntry* entry = nullptr;
    // The row supplies the name for messages: --port-khz and --bus-khz share a case below, and the
    // error names the one that was given.
    for (const OptionEntry& o : kOptions)
        if (o.id == id) entry = &o;
    // An empty value such as --output= is refused here, so an empty string in opts can stand for
    // "not given"; take_record_defaults relies on that.
    if (entry != nullptr && entry->argument != nullptr && v.empty())
        return "option '--" + std::string(entry->name) + "' needs a non-empty value";
    // Noted now and judged later: the command may come after its options, so only check_command,
    // once the scan is over, can tell whether the option fits.
    opts.command_options |= command_option_of(id);
    // A repeated option overwrites its earlier value, except -C and --sim-fault, which add to
    // lists. Values are mostly stored as typed; the ones parsed here are the clock, the wait
    // factor, the tries, the records timeout and the simulator's faults. There is no default case,
    // so a compiler that warns on enum switches can name an id left out.
    switch (id) {
        // port_given marks a port named by the user, which parse_options needs to notice two buses
        // chosen at once.
        case kPort: opts.port = v; opts.port_given = true; break;
        case kI2c:
        case kBus:
            // A number, i2c-N, a path, a connector or an adapter's name: which bus it names is
            // found when the bus is opened, where an unknown name is the bus's failure.
            opts.i2c_device = v;
            break;
        case kPortKhz:
        case kBusKhzAlias:
            if (!parse_khz(v, opts.bus_khz))
                return "--" + std::string(entry->name) + " wants a whole number from 1 to " + std::to_string(kMaxBusKhz);
            break;
        case kWaitFactor:
            if (!parse_wait_factor(v, opts.wait_factor)) return "--wait-factor wants a number from 1 to 10 (1.5 allowed)";
            break;
        case kTries:
            if (!parse_tries(v, opts.tries))
                return "--tries wants a whole number from 1 to " + std::to_string(kMaxTriesOption);
            break;
        // The order is kept because enter_work_dir enters the directories one after another.
        case kDir: opts.dirs.emplace_back(v); break;
        case kTrace: opts.trace = v; break;
        case kSimulate: opts.simulate = true; break;
        case kMonitorState: opts.monitor_state = v; break;
        case kSimFault: {
            // The fault is parsed into a scratch object only to report a mistake at once; what is
            // kept is the text. Each fault starts from a fresh object, so they are not compared
            // with one another here.
            SimFaults check;
            std::string error;
            if (!parse_sim_fault(v, check, error)) return error;
            opts.sim_faults.emplace_back(v);
            break;
        }
        case kAscii: opts.ascii = true; break;
        case kBlock: opts.block = v; break;
        case kFormat: opts.format = v; break;
        case kOutput: opts.output = v; break;
        case kJson: opts.json = true; break;
        case kForce: opts.force = true; break;
        case kSerial: opts.edid_serial = v; break;
        case kSerialText: opts.edid_serial_text = v; break;
        case kModelYear: opts.edid_model_year = v; break;
        case kName: opts.edid_name = v; break;
        case kProduct: opts.edid_product = v; break;
        case kRecords: opts.records = v; break;
        case kRecordsSpool: opts.records_spool = v; break;
        case kRecordsTimeout:
            if (!parse_records_timeout(v, opts.records_timeout_ms))
                return "--records-timeout wants seconds from 0.1 to 60 (1.5 allowed)";
            break;
        // station_given is set here and not by take_record_defaults, so a name the user gave can
        // still be told from the default.
        case kStation: opts.station = v; opts.station_given = true; break;
        case kOperator: opts.operator_name = v; break;
        case kUnit: opts.unit = v; break;
        case kSerialSlice: opts.serial_slice = v; break;
        case kSerialNumber: opts.serial_number = v; break;
        case kMade: opts.made = v; break;
        case kOfflineSerials: opts.offline_serials = v; break;
        case kRework: opts.rework = true; break;
        case kCodePattern: opts.code_pattern = v; break;
        case kWaitSwap: opts.wait_swap = true; break;
        case kSince: opts.since = v; break;
        case kBy: opts.by = v; break;
        case kHtml: opts.html = v; break;
        case kModel: opts.model = v; break;
        case kUntil: opts.until = v; break;
        case kCsv: opts.csv = true; break;
        case kDdc: opts.ddc = true; break;
        case kPng: opts.png = v; break;
        case kSvg: opts.svg = v; break;
        case kSize: opts.size = v; break;
        case kWatch: opts.watch = true; break;
        case kMode: opts.mode = v; break;
        case kGraphics: opts.graphics = v; break;
        case kUtc: opts.utc = true; break;
        // parse_options notes these two itself and acts on them after the scan.
        case kHelp:
        case kVersion: break;
    }
    return {};
}

// The command the words name, checked against its table entry.
std::string check_command(AppOptions& opts) {
    if (opts.command.empty()) {
        // With no command the screens start, and a command option means nothing there. The lowest
        // set bit is the one named, not necessarily the option typed first. The test for 0 ends
        // the loop if the shift pushes the bit out of the unsigned, since 0 would otherwise stay
        // within the limit for good.
        for (unsigned bit = 1; bit != 0 && bit <= kLastCommandOption; bit <<= 1)
            if ((opts.command_options & bit) != 0)
                return "option '--" + std::string(entry_of(bit)->name) + "' needs a command";
        return {};
    }
    int used = 0;
    bool group = false;
    const Command* c = find_command(opts.command, used, group);
    if (c == nullptr) {
        // A group's name alone gets the list of its commands. Past this test a group has at least
        // two words, so command[1] below is in range.
        if (group && opts.command.size() == 1)
            return "'" + opts.command[0] + "' needs one of: " + commands_of_group(opts.command[0]);
        if (group)
            return "unknown command '" + opts.command[0] + " " + opts.command[1] + "' (" + opts.command[0] +
                   ": " + commands_of_group(opts.command[0]) + ")";
        return "unknown command '" + opts.command[0] + "'";
    }
    // command_arguments later skips this many words, so the count must be stored before the
    // command's arguments are asked for.
    opts.command_words = used;
    // What is left after the name are the arguments. For a two-word command that takes at most
    // one, four words give n = 2, and the word at index 1 + 2, the fourth, is reported as the
    // first one too many.
    const int n = static_cast<int>(opts.command.size()) - used;
    const std::string name = c->name;
    if (n < c->min_args) return "'" + name + "' needs " + (c->synopsis[0] != '\0' ? c->synopsis : "arguments");
    if (n > c->max_args)
        return "'" + name + "': unexpected argument '" + opts.command[static_cast<std::size_t>(c->max_args + used)] + "'";
    // The command's mask lists the command options it accepts. Global options carry no bit and so
    // pass with every command.
    for (unsigned bit = 1; bit != 0 && bit <= kLastCommandOption; bit <<= 1)
        if ((opts.command_options & bit) != 0 && (c->options & bit) == 0)
            return "option '--" + std::string(entry_of(bit)->name) + "' does not apply to '" + name + "'";
    return {};
}

// The option word getopt_long has just taken, as typed ("--bus-k"), without its "=value".
// The value is either inside that word or the word after it.
std::string typed_option(const std::vector<char*>& args, const char* value) {
    // optind already points past what was taken, so the last word used is at optind - 1. For
    // "--bus-k=25" value points inside that word, which is then the option itself; for "--bus-k
    // 25" value is the whole word, and the option stands one before it. This holds only until
    // getopt_long is called again.
    const auto last = static_cast<std::size_t>(optind - 1);
    const char* word = value != args[last] || last == 0 ? args[last] : args[last - 1];
    const std::string_view text = word;
    return std::string(text.substr(0, text.find('=')));
}

// Tells a full name from an abbreviation, which getopt_long does not report.
bool typed_in_full(const std::vector<char*>& args, const char* value, std::string_view name) {
    return typed_option(args, value) == name;
}

// What the records options are when not given: the target from the environment, the host and
// login names, the spool in the working directory.
void take_record_defaults(AppOptions& opts) {
    // The command line wins: the environment is asked only when --records was not given. With the
    // variable unset too, records stays empty.
    if (opts.records.empty())
        if (const char* target = std::getenv(kRecordsVariable); target != nullptr) opts.records = target;
    if (opts.station.empty()) opts.station = records::default_station();
    if (opts.operator_name.empty()) opts.operator_name = records::default_operator();
    if (opts.records_spool.empty()) opts.records_spool = kDefaultRecordsSpool;
}

}  // namespace

// The lists come from command_table, kOptions and sim_fault_help, so a new command or option
// appears without a change here. The passages written out below, such as the exit statuses and the
// defaults they quote, have to be kept in step by hand.
std::string usage_text() {
    std::string out =
        "Usage: iicadj [OPTION]...                  start the adjustment screens\n"
        "  or:  iicadj [OPTION]... COMMAND [ARG]...  run one command and exit\n"
        "Factory and service adjustment of a CRT monitor over its DDC (I2C) lines.\n"
        "The screens need a terminal of at least 80x25 (80 columns, 25 rows).\n"
        "Options may come before or after the command; '--' ends them.\n"
        "\nCommands:\n";
    for (const Command& c : command_table()) {
        std::string label = std::string("  ") + c.name;
        if (c.synopsis[0] != '\0') label += std::string(" ") + c.synopsis;
        add_entry(out, label, c.summary);
    }
    out += "\nOptions:\n";
    for (const OptionEntry& o : kOptions)
        if (!o.for_commands && o.help != nullptr) add_entry(out, option_label(o), o.help);
    out += "\nCommand options:\n";
    for (const OptionEntry& o : kOptions)
        if (o.for_commands && o.help != nullptr) add_entry(out, option_label(o), o.help);
    out += "\nFaults of the simulated monitor (--sim-fault FAULT; numbers decimal or 0x hex):\n";
    out += sim_fault_help();
    out +=
        "\nA VCP CODE is hexadecimal, with or without 0x (vcp set 10 50 sets 0x10 to 50);\n"
        "a VALUE is decimal, or hexadecimal after 0x or, as ddcutil writes it, x (x80).\n"
        "\nAn EDID FILE (edid write, edid decode, model import-edid) holds the base block\n"
        "and any extension blocks (128, 256, 384... bytes), a model file's block, or the\n"
        "same as hex text: xxd -p, edid-decode's hex dump, i2cdump's table or the EDID\n"
        "lines of xrandr's verbose listing. Only the base block is decoded or written.\n"
        "\nModel files (NAME.SFD) and the work file MNT.WRK are read from and written to\n"
        "the current directory. With -C DIR that is DIR, and every file named on the\n"
        "command line (--trace, --monitor-state, -o, a command's files) is taken\n"
        "relative to DIR too, as make -C does; several -C are each relative to the last.\n"
        "\nRecords: with --records TARGET (or IICADJ_RECORDS) every adjustment, service\n"
        "command, EEPROM and EDID write, vcp set and model save is recorded, with the\n"
        "station, operator and unit, in a SQLite file or a PostgreSQL database\n"
        "(postgresql://... or libpq's \"host=... dbname=...\"; a password belongs in\n"
        "~/.pgpass or PGPASSWORD). While the server is away, or a call to it takes\n"
        "longer than --records-timeout, events wait in the spool (--records-spool,\n"
        "default records-spool.db here) and are sent when it answers; records sync\n"
        "sends them to the target they wait for (--force: to another one).\n"
        "records list takes the filters --unit, --model, --station, --since, --until;\n"
        "a TIME is a date or a time as the records or psql print it (2027-01-04\n"
        "06:50:39.754+00), local time when it names no zone (--utc: UTC).\n"
        "\nExit status:\n"
        "  0  the command did what was asked\n"
        "  1  after QUIT in the screens; the monitor did not do what was asked\n"
        "     (no answer, a verify mismatch); edid decode: a check found an error\n"
        "  2  a usage error, a file that cannot be read or written, records that\n"
        "     cannot be used or written (then no write starts; a record of what was\n"
        "     done that is lost is said), or an EDID that edid write, model\n"
        "     import-edid or model set-edid refuses\n"
        "  3  the bus could not be used (no such device, no permission, not a port or\n"
        "     adapter, SMBus only, held by another program); detect ends with 0 or 1\n"
        "  4  unit: the serial is already used (nothing sent to the monitor)\n";
    return out;
}

// Scans the whole line first and checks combinations afterwards, since options and command words
// may be mixed. Returns -1 when the program should go on with opts, otherwise the exit status
// after --help, --version or a usage error already printed. opts is filled during the scan, so
// after an error it may hold only part of the line.
int parse_options(int argc, char** argv, AppOptions& opts) {
    std::vector<option> longs;
    std::string shorts = "-";  // every non-option comes back in order, whatever the environment
    for (const OptionEntry& o : kOptions) {
        // With a null flag pointer getopt_long returns the last field, so a long option comes back
        // as its id.
        longs.push_back({o.name, o.argument != nullptr ? required_argument : no_argument, nullptr, o.id});
        if (o.short_name != 0) {
            // With the present rows this builds "-C:b:hVo:", where a colon marks a letter that
            // takes a value.
            shorts += o.short_name;
            if (o.argument != nullptr) shorts += ':';
        }
    }
    // getopt_long has no count for this table and stops at the all-zero entry.
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt names the program by argv[0] in its messages; say "iicadj" whatever the path.
    std::vector<char*> args(argv, argv + argc);
    std::string program = kProgram;
    // argc can be 0; args[0] must exist before the next line replaces it.
    if (args.empty()) args.push_back(program.data());
    args[0] = program.data();
    // The list ends in a null pointer as argv does, and count leaves it out.
    args.push_back(nullptr);
    const int count = static_cast<int>(args.size()) - 1;

    // glibc takes 0 as a request to start afresh and to read the leading "-" of shorts again, so a
    // second call in the same process does not go on where the first one ended.
    optind = 0;  // a full restart of getopt's scan
    // getopt prints its own message for an unknown or ambiguous option, so only the hint to --help
    // has to be added below.
    opterr = 1;
    bool help = false, version = false;
    for (;;) {
        const int c = getopt_long(count, args.data(), shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            std::fputs(kTryHelp, stderr);
            return kExitUsage;
        }
        // The leading "-" in shorts makes getopt hand over each plain word as the value 1, with
        // the word in optarg.
        if (c == 1) {
            opts.command.emplace_back(optarg);
            continue;
        }
        // getopt_long accepts a unique beginning of a name, so "--bus-k 7" arrives as this id too,
        // and only the full spelling may pass. The test has to come before the next getopt_long
        // call moves optind.
        if (c == kBusKhzAlias && !typed_in_full(args, optarg, "--bus-khz"))
            return usage_error("unrecognized option '" + typed_option(args, optarg) +
                               "' (the printer port's clock is --port-khz; --bus names an adapter)");
        // Only noted here, so a bad option later on the line still ends in a usage error. With
        // both given, help wins.
        if (c == kHelp) help = true;
        if (c == kVersion) version = true;
        if (std::string error = take_option(static_cast<OptionId>(c), optarg, opts); !error.empty())
            return usage_error(error);
    }
    // After "--" getopt stops and leaves the remaining words from optind on; they join the command
    // even when they begin with a dash.
    for (int i = optind; i < count; ++i) opts.command.emplace_back(args[static_cast<std::size_t>(i)]);

    // Answered before the checks on combinations, so --help works beside options that exclude each
    // other.
    if (help) return put_whole(stdout, stderr, usage_text(), kExitOk);
    if (version) {
        std::printf("%s %s\n%s", kProgram, IICADJ_VERSION, kLicenceLines);
        return kExitOk;
    }
    // raster reads the simulated monitor's state file itself, without a bus.
    const bool reads_state = !opts.command.empty() && opts.command[0] == "raster";
    if ((!opts.monitor_state.empty() || !opts.sim_faults.empty()) && !opts.simulate && !reads_state)
        return usage_error("--monitor-state and --sim-fault need --simulate");
    // --simulate with --i2c puts the simulated monitor behind a simulated I2C adapter.
    if (opts.port_given && (opts.simulate || !opts.i2c_device.empty()))
        return usage_error("choose one bus: --simulate, --port or --i2c");
    if (std::string error = check_command(opts); !error.empty()) return usage_error(error);
    // Comes after check_command, so an option the command does not take is reported by its name
    // first.
    if (opts.json && opts.csv) return usage_error("choose one of --json and --csv");
    // Every user of the machine can read a command line (ps, /proc); the environment and
    // libpq's own files are the owner's only.
    if (records::target_has_password(opts.records))
        std::fprintf(stderr,
                     "%s: warning: a password in --records can be seen by other users (ps); give it in ~/.pgpass"
                     " or PGPASSWORD\n",
                     kProgram);
    // Must follow the password test: a target taken from the environment does not show on the
    // command line and should not bring up that warning.
    take_record_defaults(opts);
    return -1;
}

// Copies the words after the command's name, using the count check_command stored: "eeprom dump X"
// with a count of 2 leaves just X.
std::vector<std::string> command_arguments(const AppOptions& opts) {
    return {opts.command.begin() + opts.command_words, opts.command.end()};
}

// Enters the directories in the order given, so -C a -C b ends in a/b. It has to run before
// relative file names are opened, because they are meant relative to the last directory. Returns
// -1 to go on; on a failure it returns the usage status, and the process stays in the last
// directory it could enter.
int enter_work_dir(const AppOptions& opts) {
    for (const std::string& dir : opts.dirs)
        if (::chdir(dir.c_str()) != 0)
            return usage_error("cannot enter directory " + dir + ": " + std::strerror(errno));
    return -1;
}
