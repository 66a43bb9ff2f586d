#pragma once
// The hardware bus timing unit: a busy wait of a fixed number of nanoseconds. It polls the
// monotonic clock rather than counting loop rounds, so a CPU that speeds up cannot make
// the bus run faster than intended.
#include <cstdint>

class BusyWait {
public:
    // One SCL high phase lasts a single unit (the master's acknowledge clock), so a unit
    // of 4.0 us keeps every phase within I2C standard mode (high >= 4.0 us, low >= 4.7 us
    // with the two units of the shortest low phase).
    static constexpr unsigned kMinUnitNs = 4000;

    explicit BusyWait(unsigned unit_ns);
    void wait() const;
    unsigned unit_ns() const { return unit_ns_; }

private:
    unsigned unit_ns_;
    // Time one clock read costs, measured at construction over a few milliseconds; the
    // wait subtracts it so the unit does not grow by the cost of looking at the clock.
    unsigned clock_cost_ns_ = 0;
};

// The timing unit for a data-bit clock of khz (0: the default, the fastest that stays in
// standard mode). A data bit takes ten units.
unsigned bus_unit_ns(int khz);
