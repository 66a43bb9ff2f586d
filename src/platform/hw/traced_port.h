#pragma once
#include <cstdint>

#include "platform/hw/port_registers.h"
#include "platform/hw/vcd_trace.h"

// Traces a hardware port: after every write it reads the status register once to learn
// the lines' levels, and it records the levels of every read. Time is the real clock's.
class TracedPort final : public PortRegisters {
public:
    TracedPort(PortRegisters& inner, VcdTrace& trace);
    void write_data(std::uint8_t value) override;
    std::uint8_t read_status() override;
    void delay_unit() override { inner_.delay_unit(); }
    std::uint16_t base_address() const override { return inner_.base_address(); }
    std::string device() const override { return inner_.device(); }

private:
    void note(std::uint8_t status);
    PortRegisters& inner_;
    VcdTrace& trace_;
    std::uint64_t start_us_;
};
