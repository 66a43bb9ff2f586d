/*
 * Forwards port access to another backend and records the line levels after each write or status
 * read.
 */
#include "platform/hw/traced_port.h"

#include "platform/os/clock.h"

TracedPort::TracedPort(PortRegisters& inner, VcdTrace& trace)
    : inner_(inner), trace_(trace), start_us_(now_us()) {}

void TracedPort::note(std::uint8_t status) {
    // A clear status bit means a high line. Times count from construction, shifted by the idle
    // gap.
    trace_.record(VcdTrace::kIdleGapUs + (now_us() - start_us_), (status & lpt::kStatusSclLow) == 0,
                  (status & lpt::kStatusSdaLow) == 0);
}

void TracedPort::write_data(std::uint8_t value) {
    inner_.write_data(value);
    // The status is read back because the trace records the lines' actual levels, not the value
    // written.
    note(inner_.read_status());
}

std::uint8_t TracedPort::read_status() {
    const std::uint8_t status = inner_.read_status();
    note(status);
    return status;
}
