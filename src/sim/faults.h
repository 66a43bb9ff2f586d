#pragma once
// Faults of the simulated monitor, for tests and to show a trainee what a bad monitor does.
// On the command line each is one `--sim-fault FAULT`:
//
//   absent          no monitor on the bus: nothing is ever acknowledged or driven
//   busy=N          the address 0x6E is not acknowledged the first N times it is sent
//                   (the first N presence checks, when the program checks first)
//   nack=M:K        byte K of frame M is not acknowledged (frames count from 1, every
//                   write transfer at 0x6E with at least one byte after the address).
//                   Byte 0 is the address, which makes the monitor deaf to the rest of
//                   the transfer; the monitor must answer it before it can know whether
//                   a frame follows, so nack=M:0 refuses the first address sent once M-1
//                   frames have been taken, which is often the presence check before
//                   frame M. A frame with a refused byte is not acted on. Each such
//                   fault fires once.
//   stretch=N       after every falling SCL edge of a transfer it takes part in, the
//                   monitor holds SCL low for N reads of the status register (the master
//                   waits at most 1000 reads)
//   sda-low         SDA is stuck low (a shorted line)
//   eeprom-ro       the EEPROM ignores writes (memory-write frames and the EEPROM clear
//                   are acknowledged and accepted, and change nothing)
//   corrupt=I[:X]   byte I (0-127) of every block read comes back XORed with X, a byte in
//                   hexadecimal with or without 0x (default FF)
//   slow-clear=N    the EEPROM clear takes effect only after N memory-read requests have
//                   been answered from the old contents (an EEPROM that erases slowly)
//   ddc-stale       the DDC port at 0x50 keeps serving the EDID the monitor had when it
//                   was switched on (the start of the run) until it is switched off and on:
//                   a run without the fault
//   ddc-absent      no device at 0x50: a PC cannot read the EDID over DDC2B
//
// Counts, frames and indexes are decimal, or hexadecimal with 0x. The help text and the
// parser come from one table in faults.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NackFault {
    int frame = 1;  // 1-based frame number
    int byte = 0;   // 0 = address byte
    bool fired = false;
};

struct CorruptFault {
    int index = 0;  // byte index within a block read
    std::uint8_t mask = 0xFF;
};

struct SimFaults {
    bool absent = false;
    int busy_checks = 0;
    std::vector<NackFault> nacks{};
    int stretch_reads = 0;
    bool sda_stuck_low = false;
    bool eeprom_read_only = false;
    std::vector<CorruptFault> corrupt{};
    int clear_after_reads = 0;
    bool ddc_stale = false;
    bool ddc_absent = false;
};

// Adds one fault to faults. On a bad fault text returns false and says why in error.
bool parse_sim_fault(std::string_view fault_text, SimFaults& faults, std::string& error);

// The grammar above, for --help: one indented line per fault (and its continuation lines).
std::string sim_fault_help();
// The fault names, as `--sim-fault` takes them.
std::vector<std::string> sim_fault_names();
