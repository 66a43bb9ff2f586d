// Feeds any bytes to the simulated monitor's state file reader, from a file as the program
// reads it (non-blocking, size-limited). What it accepts must come back the same through the
// writer: format, parse again, same EEPROM and VCP values, and a rejected file leaves the
// monitor as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/monitor.h"
#include "sim/monitor_state.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct Scratch {
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "iicadj-fuzz-state-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        file = std::filesystem::path(tmpl) / "monitor.state";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(file.parent_path(), ec);
    }
    std::filesystem::path file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    {
        std::ofstream out(scratch.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SimMonitor monitor;
    const Eeprom before = monitor.eeprom();
    std::string error;
    const bool loaded = load_monitor_state(scratch.file.string(), monitor, error);
    check(loaded == error.empty());
    if (!loaded) {
        check(monitor.eeprom() == before);
        return 0;
    }
    check(size <= kMaxMonitorStateBytes);
    const std::string text = format_monitor_state(monitor);
    SimMonitor again;
    check(parse_monitor_state(text, "again", again, error));
    check(again.eeprom() == monitor.eeprom());
    check(again.vcp_values() == monitor.vcp_values());
    check(format_monitor_state(again) == text);
    return 0;
}
