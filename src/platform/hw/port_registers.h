#pragma once
// The two printer-port registers the bus uses, behind a backend: a real port through
// ppdev, the simulated monitor's virtual port, or a recording fake in tests.
#include <cstdint>
#include <string>

// The wiring of the interface on the port's pins.
namespace lpt {
inline constexpr std::uint8_t kSclPull = 0x01;       // data bit 0, pin 2: 1 pulls SCL low
inline constexpr std::uint8_t kSdaPull = 0x02;       // data bit 1, pin 3: 1 pulls SDA low
inline constexpr std::uint8_t kStatusSclLow = 0x08;  // status bit 3, pin 15: 1 = SCL low
inline constexpr std::uint8_t kStatusNoPort = 0x10;  // status bit 4, pin 13: 1 = no port
inline constexpr std::uint8_t kStatusSdaLow = 0x40;  // status bit 6, pin 10: 1 = SDA low
// A line that does not follow is given up on after this many reads.
inline constexpr int kLineWaitReads = 1000;
}  // namespace lpt

class PortRegisters {
public:
    virtual ~PortRegisters() = default;
    virtual void write_data(std::uint8_t value) = 0;  // the data register (base)
    virtual std::uint8_t read_status() = 0;           // the status register (base + 1)
    virtual void delay_unit() = 0;                    // one bus timing unit (one `Delay`)
    // The address the port is known by; the first printer port of a PC sits at 0x378.
    virtual std::uint16_t base_address() const { return kFirstPortBase; }
    // The port as a listing names it: its device file, or what stands in for one.
    virtual std::string device() const { return "printer port"; }

    static constexpr std::uint16_t kFirstPortBase = 0x378;
};

// The port backend in use; nullptr means there is no first printer port: the bus is then
// silent (every line reads released, every acknowledge level is 1) and no I/O happens.
void set_port_backend(PortRegisters* port);
PortRegisters* port_backend();
