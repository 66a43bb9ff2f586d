#pragma once
// The simulated monitor's memory between runs: its EEPROM and the VCP values it holds, in
// a small text file a technician can read:
//   vcp CC VVVV                one line per VCP code that has a value (hex)
//   eeprom BB OO XX XX ...     sixteen bytes of block BB from offset OO (hex)
// Lines starting with '#' are comments. A missing file means a fresh monitor.
#include <string>

#include "sim/monitor.h"

// Loads the file into monitor. Returns false (and leaves monitor unchanged) when the file
// exists but cannot be read or is not a monitor state; a missing file returns true.
bool load_monitor_state(const std::string& path, SimMonitor& monitor, std::string& error);
// Writes the state through a temporary file and a rename, so a crash never leaves half a file.
bool save_monitor_state(const std::string& path, const SimMonitor& monitor);
