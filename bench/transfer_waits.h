#pragma once
// The waits the EEPROM transfers must make against the monitor, in milliseconds: what their
// wall time is measured against.
constexpr double kEdidWaitsMs = 505;     // presence check, 8 x 50 after the writes, 100 before the read
constexpr double kInitWaitsMs = 3205;    // presence check, 64 x 50 after the writes
constexpr double kReadoutWaitsMs = 405;  // presence check, 4 x 100 before the reads
