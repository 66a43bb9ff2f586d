#pragma once
// The virtual printer port the simulated monitor hangs on. Each bus line is open drain:
// its level is the wired AND of the data register's pull and the monitor's own. The
// status register reads bit 3 = SCL low, bit 6 = SDA low, bit 4 = 0 (a port is there),
// the reserved bits 0 to 2 as 1 and the other printer inputs (bits 5 and 7) as 0.
#include <cstdint>

#include "platform/hw/port_registers.h"
#include "sim/monitor.h"

class VcdTrace;

class VirtualPort final : public PortRegisters {
public:
    static constexpr std::uint8_t kIdleStatus = 0x07;
    static constexpr std::uint64_t kDelayUs = 1;  // trace time of one `Delay`

    explicit VirtualPort(SimMonitor& monitor);

    void write_data(std::uint8_t value) override;
    std::uint8_t read_status() override;
    void delay_unit() override { ++delay_units_; }
    std::string device() const override { return "simulated port"; }

    bool scl() const { return scl_; }  // line levels, true = high
    bool sda() const { return sda_; }
    std::uint8_t data() const { return data_; }
    std::uint64_t writes() const { return writes_; }
    std::uint64_t reads() const { return reads_; }

    // Records the lines into trace (nullptr: no trace). Trace time is the program's own
    // millisecond waits plus one microsecond per `Delay` unit, never the time the program
    // takes to run: the same keys give the same trace, and edges lie the Delay counts apart.
    void attach_trace(VcdTrace* trace);
    std::uint64_t trace_time_us() const;

private:
    void settle();

    SimMonitor& monitor_;
    VcdTrace* trace_ = nullptr;
    std::uint8_t data_ = 0;
    bool scl_ = true;
    bool sda_ = true;
    std::uint64_t delay_units_ = 0;
    std::uint64_t writes_ = 0;
    std::uint64_t reads_ = 0;
    std::uint64_t waited_start_us_ = 0;
    std::uint64_t units_start_ = 0;
};
