#pragma once
// The two printer-port registers the bus uses, behind a backend: a real port through
// ppdev, the simulated monitor's virtual port, or a recording fake in tests.
#include <cstdint>

class PortRegisters {
public:
    virtual ~PortRegisters() = default;
    virtual void write_data(std::uint8_t value) = 0;  // the data register (base)
    virtual std::uint8_t read_status() = 0;           // the status register (base + 1)
    virtual void delay_unit() = 0;                    // one bus timing unit (one `Delay`)
    // The address the port is known by; the first printer port of a PC sits at 0x378.
    virtual std::uint16_t base_address() const { return kFirstPortBase; }

    static constexpr std::uint16_t kFirstPortBase = 0x378;
};

// The port backend in use; nullptr means there is no first printer port: the bus is then
// silent (every line reads released, every acknowledge level is 1) and no I/O happens.
void set_port_backend(PortRegisters* port);
PortRegisters* port_backend();
