// The line driver: the shadow byte, the four line operations and the timing unit.
#include "bus/line/lpt.h"

#include "platform/hw/port_registers.h"
#include "platform/pc/screen.h"

std::int16_t wport = 0;
std::int16_t rport = 0;
std::int16_t wdata = 0;

namespace {
bool g_port_lines_in_use = true;
}

void set_port_lines_in_use(bool in_use) { g_port_lines_in_use = in_use; }

namespace {

void write_shadow(PortRegisters& port) { port.write_data(static_cast<std::uint8_t>(wdata & 0xFF)); }

// Sets or clears the SCL pull in the shadow, then writes it while SCL does not yet read at
// the wanted level: a device may stretch the clock, so give it up to 1000 reads.
void drive_scl(bool pull_low) {
    if (pull_low)
        wdata = static_cast<std::int16_t>(wdata | lpt::kSclPull);
    else
        wdata = static_cast<std::int16_t>(wdata & ~lpt::kSclPull);
    PortRegisters* port = port_backend();
    if (port == nullptr) return;
    const int wanted = pull_low ? 0 : 1;
    for (int reads = 1;; ++reads) {
        if (getSCL() == wanted) return;
        if (reads == lpt::kLineWaitReads) return;
        write_shadow(*port);
    }
}

void drive_sda(bool pull_low) {
    if (pull_low)
        wdata = static_cast<std::int16_t>(wdata | lpt::kSdaPull);
    else
        wdata = static_cast<std::int16_t>(wdata & ~lpt::kSdaPull);
    if (PortRegisters* port = port_backend()) write_shadow(*port);
}

// A line reads high when its status bit is 0; with no port a line reads released (high).
int line_high(std::uint8_t status_bit) {
    PortRegisters* port = port_backend();
    if (port == nullptr) return 1;
    return (port->read_status() & status_bit) == 0 ? 1 : 0;
}

}  // namespace

int port_chk() {
    PortRegisters* port = port_backend();
    // Frames that travel over an I2C adapter need no printer port.
    if (port == nullptr && !g_port_lines_in_use) return 1;
    if (port == nullptr) {
        // No first printer port: nothing is read or written, ever.
        wport = 0;
        rport = 0;
        stdout_text(kNoPortMessage);
        return 1;
    }
    wport = static_cast<std::int16_t>(port->base_address());
    rport = static_cast<std::int16_t>(wport + 1);
    if ((port->read_status() & lpt::kStatusNoPort) != 0) stdout_text(kNoPortMessage);
    return 1;
}

int getSCL() { return line_high(lpt::kStatusSclLow); }
int getSDA() { return line_high(lpt::kStatusSdaLow); }

void SCL_HI() { drive_scl(false); }
void SCL_LO() { drive_scl(true); }
void SDA_HI() { drive_sda(false); }
void SDA_LO() { drive_sda(true); }

int Delay() {
    if (PortRegisters* port = port_backend()) port->delay_unit();
    return 1;
}

void lpt_reset() {
    wport = 0;
    rport = 0;
    wdata = 0;
    g_port_lines_in_use = true;
}
