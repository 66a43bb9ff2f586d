#pragma once
// A bus trace in the Value Change Dump format: the two lines SCL (declared first) and SDA,
// timescale 1 us, initial levels at time 0 and an idle gap before the first change.
// Timestamps are strictly increasing and no two changes share an instant, so that logic
// analyser software (PulseView, GTKWave, sigrok-cli's I2C decoder) reads it as sampled.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/port_registers.h"

class VcdTrace {
public:
    static constexpr std::uint64_t kIdleGapUs = 100;  // quiet bus before the first change

    // Opens the file and writes the header with both lines high; false if it cannot.
    bool open(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    void close();
    // The lines' levels at time t_us (microseconds from the start of the trace); only
    // changes are written, each at an instant of its own.
    void record(std::uint64_t t_us, bool scl, bool sda);
    std::uint64_t last_time() const { return last_t_; }

private:
    void change_at(std::uint64_t t_us, char id, bool level);

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool scl_ = true;
    bool sda_ = true;
    std::uint64_t last_t_ = 0;
    bool any_change_ = false;
};

// Traces a hardware port: after every write it reads the status register once to learn
// the lines' levels, and it records the levels of every read. Time is the real clock's.
class TracedPort final : public PortRegisters {
public:
    TracedPort(PortRegisters& inner, VcdTrace& trace);
    void write_data(std::uint8_t value) override;
    std::uint8_t read_status() override;
    void delay_unit() override { inner_.delay_unit(); }
    std::uint16_t base_address() const override { return inner_.base_address(); }

private:
    void note(std::uint8_t status);
    PortRegisters& inner_;
    VcdTrace& trace_;
    std::uint64_t start_us_;
};
