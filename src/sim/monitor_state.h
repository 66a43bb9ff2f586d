#pragma once
// The simulated monitor's memory between runs: its EEPROM and the VCP values it holds, in
// a small text file a technician can read:
//   vcp CC VVVV                one line per VCP code that has a value (hex)
//   eeprom BB OO XX XX ...     sixteen bytes of block BB from offset OO (hex)
// Lines starting with '#' are comments. A missing file means a fresh monitor.
#include <cstddef>
#include <string>
#include <string_view>

#include "sim/monitor.h"

// A state file is a few kilobytes; anything much larger is not one.
inline constexpr std::size_t kMaxMonitorStateBytes = 64 * 1024;

// Checks, before anything else runs, that `given` can keep the monitor state: a regular file
// (or a link to one) that may be written, or a name not yet taken, in a directory where the
// new contents can be prepared. Returns the path saves go to (the file a link leads to), or
// "" with the reason in `error`.
std::string prepare_monitor_state(const std::string& given, std::string& error);

// Loads the file into monitor. Returns false (and leaves monitor unchanged) when the file
// exists but cannot be read, is too large or is not a monitor state; a missing file returns
// true.
bool load_monitor_state(const std::string& path, SimMonitor& monitor, std::string& error);
// Reads an open state file's text (bounded by kMaxMonitorStateBytes); `path` names it in the
// error.
bool read_monitor_state_text(int fd, const std::string& path, std::string& text, std::string& error);
// The same for text already in memory; `where` names it in the error.
bool parse_monitor_state(std::string_view text, const std::string& where, SimMonitor& monitor, std::string& error);

// The file's text for the monitor as it is now.
std::string format_monitor_state(const SimMonitor& monitor);

// Writes the state through a fresh temporary file in the file's own directory, flushed and
// renamed over it, so a crash or a kill never leaves half a file. False on failure, with
// the reason in `error` when it is not null.
bool save_monitor_state(const std::string& path, const SimMonitor& monitor, std::string* error = nullptr);
