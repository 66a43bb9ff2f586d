#pragma once
// What the command line says, as a plain record: the options, the command's words, the command
// options it gave, and the program's exit statuses. parse_options (options.h) fills it.
#include <string>
#include <vector>

// Options that only some commands take; each command lists the ones it accepts.
enum CommandOption : unsigned {
    kOptBlock = 1u << 0,   // --block A8|AA|AC|AE|all
    kOptFormat = 1u << 1,  // --format hex|bin
    kOptOutput = 1u << 2,  // -o FILE, --output FILE
    kOptJson = 1u << 3,    // --json
    kOptForce = 1u << 4,   // --force
    kOptSerial = 1u << 5,  // --serial N
    kOptSerialText = 1u << 6,  // --serial-text S
    kOptMade = 1u << 7,        // --made YYYY-Www
    kOptModelYear = 1u << 8,   // --model-year YYYY
    kOptName = 1u << 9,        // --name S
    kOptProduct = 1u << 10,    // --product N
    kOptSerialSlice = 1u << 11,    // --serial-slice FROM-TO
    kOptSerialNumber = 1u << 12,   // --serial-number none|digits
    kOptOfflineSerials = 1u << 13, // --offline-serials FROM-TO
    kOptRework = 1u << 14,         // --rework
    kOptSince = 1u << 15,          // --since DATE
    kOptBy = 1u << 16,             // --by hour|day|station|model|operator
    kOptHtml = 1u << 17,           // --html FILE
    kOptModel = 1u << 18,          // --model NAME (records list)
    kOptUntil = 1u << 19,          // --until DATE
    kOptCsv = 1u << 20,            // --csv
    kOptDdc = 1u << 21,            // --ddc: the EDID as a PC reads it, at 0x50
    kOptPng = 1u << 22,            // --png FILE (raster)
    kOptSvg = 1u << 23,            // --svg FILE (raster)
    kOptSize = 1u << 24,           // --size WxH (raster)
    kOptWatch = 1u << 25,          // --watch (raster)
    kOptMode = 1u << 26,           // --mode N (raster)
    kOptGraphics = 1u << 27,       // --graphics symbols|sixel|kitty (raster --watch)
    kOptCodePattern = 1u << 28,    // --code-pattern REGEX
    kOptWaitSwap = 1u << 29,       // --wait-swap
    kOptUtc = 1u << 30,            // --utc
    kLastCommandOption = kOptUtc,
};
// The options that set fields of a model's EDID (model set-edid).
inline constexpr unsigned kOptEdidFields = kOptSerial | kOptSerialText | kOptMade | kOptModelYear | kOptName | kOptProduct;

struct AppOptions {
    bool simulate = false;
    std::string port = "/dev/parport0";
    bool port_given = false;                // --port was on the command line
    std::string i2c_device;                 // --i2c DEVICE: an I2C adapter instead of the printer port
    bool ascii = false;                     // --ascii: box lines and shades drawn in plain ASCII
    std::string monitor_state;              // --monitor-state FILE
    std::vector<std::string> sim_faults;    // --sim-fault FAULT, several allowed
    std::vector<std::string> dirs;          // -C DIR, --dir DIR: entered in turn before any file is opened
    std::string trace;                      // --trace FILE.vcd
    int bus_khz = 0;                        // 0: the default speed
    double wait_factor = 1.0;               // --wait-factor X: every protocol wait X times as long
    int tries = 0;                          // --tries N: a refused frame sent up to N times; 0: not given

    // The records: where (a SQLite file or a postgresql:// URI; also IICADJ_RECORDS; empty:
    // nothing is recorded), who and where the work is done, the unit, and the local spool of
    // a server that is away.
    std::string records;
    std::string station;                    // default: the host name
    bool station_given = false;
    std::string operator_name;              // default: the login name
    std::string unit;                       // --unit ID; records list: the unit to list
    std::string records_spool;              // default: records-spool.db in the working directory
    std::int64_t records_timeout_ms = 3000; // --records-timeout S: one records call given up after this

    // The command's words and then its arguments ("eeprom", "dump"); empty: the screens.
    std::vector<std::string> command;
    int command_words = 0;                  // how many of `command` name the command
    unsigned command_options = 0;           // the CommandOption bits given
    std::string block;                      // --block
    std::string format;                     // --format
    std::string output;                     // -o, --output
    bool json = false;                      // --json
    bool force = false;                     // --force: replace a model file (export-edid); write or import an EDID the checks refuse
    // The EDID fields model set-edid sets, as typed; the command reads them.
    std::string edid_serial;                // --serial
    std::string edid_serial_text;           // --serial-text
    std::string edid_model_year;            // --model-year
    std::string edid_name;                  // --name
    std::string edid_product;               // --product
    std::string made;                       // --made YYYY-Www: set-edid, and the line's week of manufacture
    // The production line (unit, line) and its report.
    std::string serial_slice;               // --serial-slice FROM-TO
    std::string serial_number;              // --serial-number none|digits
    std::string offline_serials;            // --offline-serials FROM-TO
    bool rework = false;                    // --rework
    std::string code_pattern;               // --code-pattern REGEX: the codes the line takes
    bool wait_swap = false;                 // --wait-swap: line waits for the monitor to be changed
    std::string since, until;               // --since, --until: records list and report
    bool utc = false;                       // --utc: times without a zone, and the report's hours, in UTC
    std::string by;                         // --by hour|day|station|model|operator
    std::string html;                       // --html FILE
    std::string model;                      // --model: records list
    bool csv = false;                       // --csv: records list
    bool ddc = false;                       // --ddc: edid read and decode over DDC2B at 0x50
    // The picture of the simulated raster.
    std::string png, svg;                   // --png FILE, --svg FILE
    std::string size;                       // --size WxH, as typed
    bool watch = false;                     // --watch: keep the picture up to date
    std::string mode;                       // --mode N: the display mode shown, as typed
    std::string graphics;                   // --graphics: the live view's kind of graphics, as typed
};

inline constexpr const char* kRecordsVariable = "IICADJ_RECORDS";
inline constexpr const char* kDefaultRecordsSpool = "records-spool.db";

inline constexpr int kMaxBusKhz = 25;  // the fastest data-bit clock that stays in standard mode
inline constexpr double kMaxWaitFactorOption = 10.0;
inline constexpr int kMaxTriesOption = 10;

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // after QUIT; a command the monitor did not carry out
inline constexpr int kExitUsage = 2;   // a usage error, or a file that cannot be read or written
inline constexpr int kExitBus = 3;     // the bus could not be used (no device, no permission, held)
inline constexpr int kExitSerialUsed = 4;  // the production line: the serial is already used
// Standard output's reader has gone: the status the shell shows for SIGPIPE (128 + 13), also
// where SIGPIPE is ignored and the write fails with EPIPE.
inline constexpr int kExitClosedPipe = 141;
