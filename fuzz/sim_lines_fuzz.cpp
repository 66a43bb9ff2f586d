// Drives the simulated monitor's lines with arbitrary sequences of data-register writes,
// status reads and timing units, under arbitrary faults, and checks what a device on an
// open-drain bus must never do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/monitor.h"
#include "sim/virtual_port.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool frame_valid(const std::vector<std::uint8_t>& f) {
    if (f.size() < 5 || f[1] != 0x50 || (f[2] & 0x80) == 0 || f.size() != 4u + (f[2] & 0x7Fu)) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < f.size(); ++i) sum ^= f[i];
    return sum == f.back() && f[3] == 0x03;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    SimFaults faults;
    const std::uint8_t f = data[0];
    faults.absent = (f & 0x01) != 0 && (f & 0x80) != 0;
    faults.busy_checks = (f >> 1) & 0x03;
    faults.sda_stuck_low = (f & 0x08) != 0 && (f & 0x80) != 0;
    faults.eeprom_read_only = (f & 0x10) != 0;
    faults.stretch_reads = (f & 0x20) != 0 ? data[1] % 8 : 0;
    if ((f & 0x40) != 0) faults.nacks.push_back({1 + data[1] % 3, data[2] % 10, false});
    if ((data[1] & 0x80) != 0) faults.corrupt.push_back({data[2] % 128, 0x5A});

    SimMonitor monitor(faults);
    VirtualPort port(monitor);
    const Eeprom before = monitor.eeprom();

    for (std::size_t i = 3; i < size; ++i) {
        const std::uint8_t op = data[i];
        const bool pulled_before = monitor.pulls_sda();
        const bool scl_before = port.scl();
        if ((op & 0xC0) == 0xC0) {
            port.read_status();
            // Letting go of a stretched clock is the only change a read may make.
            check(monitor.pulls_sda() == pulled_before);
        } else if ((op & 0xC0) == 0x80) {
            port.delay_unit();
        } else {
            port.write_data(op);
            // A device changes SDA only while SCL is low (a change with SCL high would be a
            // start or stop of its own).
            if (monitor.pulls_sda() != pulled_before) check(!port.scl() || !scl_before);
        }
        // The wired AND: a line the master pulls is low; a released line the monitor does
        // not drive is high.
        check(!((port.data() & 0x01) && port.scl()));
        check(!((port.data() & 0x02) && port.sda()));
        if (!(port.data() & 0x01) && !monitor.holds_scl()) check(port.scl());
        if (!(port.data() & 0x02) && !monitor.pulls_sda() && !faults.sda_stuck_low) check(port.sda());
        check(!monitor.holds_scl() || faults.stretch_reads > 0);
        if (faults.absent) check(!monitor.pulls_sda() && !monitor.holds_scl());
    }
    int ignored = 0;
    for (const SimFrame& fr : monitor.frames()) {
        check(fr.bytes.size() >= 2 && fr.bytes[0] == 0x6E);
        if (fr.accepted) check(frame_valid(fr.bytes));
        ignored += !fr.accepted;
    }
    check(ignored == monitor.ignored());
    if (faults.eeprom_read_only) check(monitor.eeprom() == before);
    if (faults.absent) check(monitor.frames().empty() && monitor.block_reads().empty());
    return 0;
}
