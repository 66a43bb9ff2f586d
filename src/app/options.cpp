// GNU-style options: "--name value" or "--name=value"; nothing else on the line.
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "sim/faults.h"

namespace {

constexpr const char* kVersion = "iicadj 0.1.0";
constexpr int kBadOption = 2;

// Returns the status so that parse_options can report and leave in a single return statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "iicadj: %s\n%s", message.c_str(), usage_text().c_str());
    return kBadOption;
}

}  // namespace

std::string usage_text() {
    // The first piece is made a std::string so that + joins the parts; two string literals cannot
    // be added.
    return std::string(
               "Usage: iicadj [OPTION]...\n"
               "Factory and service adjustment of a CRT monitor on the printer-port I2C bus.\n"
               "\n"
               "  --port PATH           printer port device (default /dev/parport0)\n"
               "  --bus-khz N           slower bus clock, 1-25 kHz (default 25, standard mode)\n"
               "  --trace FILE          record SCL and SDA into FILE as a VCD trace\n"
               "  --simulate            run against the built-in simulated monitor\n"
               "  --monitor-state FILE  keep the simulated monitor's EEPROM and VCP values\n"
               "  --sim-fault FAULT     give the simulated monitor a fault (several allowed):\n") +
           kSimFaultHelp +
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n";
}

// Arguments are taken from left to right, and the first bad one ends the parsing, with earlier
// values already in opts. A repeated option replaces its earlier value, except --sim-fault, which
// adds to a list.
int parse_options(int argc, char** argv, AppOptions& opts) {
    bool sim_only = false;  // an option that means something only with --simulate
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::string_view value;
        bool has_value = false;
        if (arg.starts_with("--")) {
            // Only the first '=' splits, so "--trace=a=b.vcd" gives the name "--trace" and the
            // value "a=b.vcd".
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                has_value = true;
            }
        }
        // Without '=', the next argument is the value, and moving i on keeps the loop from reading
        // it again as an option. It is taken whatever it looks like: "--port --simulate" sets the
        // port to "--simulate".
        auto take_value = [&](std::string_view& out) {
            if (has_value) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // With "--help=x" this is false, so the argument passes the first branches and ends at the
        // "takes no value" message.
        auto no_value = [&] { return !has_value; };

        if (name == "--help" && no_value()) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        } else if (name == "--version" && no_value()) {
            std::printf("%s\n", kVersion);
            return 0;
        } else if (name == "--simulate" && no_value()) {
            opts.simulate = true;
        } else if (name == "--port" || name == "--monitor-state" || name == "--trace" || name == "--sim-fault" ||
                   name == "--bus-khz") {
            std::string_view v;
            if (!take_value(v)) return fail("option '" + std::string(name) + "' needs a value");
            if (v.empty()) return fail("option '" + std::string(name) + "' needs a non-empty value");
            if (name == "--port") {
                opts.port = v;
            } else if (name == "--monitor-state") {
                opts.monitor_state = v;
                sim_only = true;
            } else if (name == "--trace") {
                opts.trace = v;
            } else if (name == "--sim-fault") {
                // The parse into check only tests the spelling, so a bad fault is refused here
                // with its own message. What is kept is the text, in the order given.
                SimFaults check;
                std::string error;
                if (!parse_sim_fault(v, check, error)) return fail(error);
                opts.sim_faults.emplace_back(v);
                sim_only = true;
            } else {
                int khz = 0;
                // The whole value must be a number: "12x" stops at the x and is refused. 0 is
                // refused too, since in opts.bus_khz it stands for the default speed.
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), khz);
                if (ec != std::errc{} || end != v.data() + v.size() || khz < 1 || khz > kMaxBusKhz)
                    return fail("--bus-khz wants a whole number from 1 to " + std::to_string(kMaxBusKhz));
                opts.bus_khz = khz;
            }
        } else if (name.starts_with("--") && has_value &&
                   (name == "--help" || name == "--version" || name == "--simulate")) {
            return fail("option '" + std::string(name) + "' takes no value");
        } else {
            return fail("unknown option '" + std::string(arg) + "'");
        }
    }
    // Tested after the loop, so that --simulate may also come after the options that need it.
    if (sim_only && !opts.simulate) return fail("--monitor-state and --sim-fault need --simulate");
    // No exit status is negative, so main goes on with the run only for this value.
    return -1;
}
