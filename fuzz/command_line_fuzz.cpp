// Feeds any bytes to the command line parser as its arguments (NUL separates them): it must
// return a status or go on, never crash, and what it lets through must hold: every fault it
// took parses again, the bus speed is in range, a command has its words.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "sim/faults.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The parser's messages and --help go nowhere: the fuzzer's own output stays readable.
struct Quiet {
    Quiet() {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Quiet quiet;
    std::vector<std::string> words{"iicadj"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty() || size == 0) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    AppOptions opts;
    const int status = parse_options(static_cast<int>(words.size()), argv.data(), opts);
    check(status == -1 || status == kExitOk || status == kExitUsage);
    if (status != -1) return 0;
    check(opts.bus_khz >= 0 && opts.bus_khz <= kMaxBusKhz);
    check(opts.command_words <= static_cast<int>(opts.command.size()));
    SimFaults faults;
    for (const std::string& f : opts.sim_faults) {
        std::string error;
        check(parse_sim_fault(f, faults, error));
    }
    return 0;
}
