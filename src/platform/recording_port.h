#pragma once
// A printer port for tests: records every data-register write, counts status reads and
// timing units, and answers reads from a settable status byte or a function of the data
// register.
#include <cstdint>
#include <functional>
#include <vector>

#include "bus/port.h"

class RecordingPort final : public PortRegisters {
public:
    void write_data(std::uint8_t value) override {
        writes.push_back(value);
        data = value;
    }
    std::uint8_t read_status() override {
        ++reads;
        return answer ? answer(data) : status;
    }
    void delay_unit() override { ++delays; }

    std::vector<std::uint8_t> writes;
    int reads = 0;
    long delays = 0;
    std::uint8_t data = 0;
    std::uint8_t status = 0;                          // both lines high, a port there
    std::function<std::uint8_t(std::uint8_t)> answer;  // set: status from the data register
};
