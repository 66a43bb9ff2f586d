#pragma once
// A printer port for tests: records every data-register write, counts status reads and
// timing units, and answers reads from a settable status byte or a function of the data
// register. events keeps the order of it all: "W03" a write, "R" a read, "D5" five timing
// units in a row.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/hw/port_registers.h"

class RecordingPort final : public PortRegisters {
public:
    void write_data(std::uint8_t value) override {
        writes.push_back(value);
        data = value;
        char text[4];
        std::snprintf(text, sizeof text, "W%02X", value);
        events.emplace_back(text);
    }
    std::uint8_t read_status() override {
        ++reads;
        events.emplace_back("R");
        return answer ? answer(data) : status;
    }
    void delay_unit() override {
        ++delays;
        if (!events.empty() && events.back().starts_with('D'))
            events.back() = "D" + std::to_string(std::stoi(events.back().substr(1)) + 1);
        else
            events.emplace_back("D1");
    }

    // The events joined with single spaces.
    std::string event_text() const {
        std::string out;
        for (const std::string& e : events) out += (out.empty() ? "" : " ") + e;
        return out;
    }

    std::vector<std::uint8_t> writes;
    std::vector<std::string> events;
    int reads = 0;
    long delays = 0;
    std::uint8_t data = 0;
    std::uint8_t status = 0;                          // both lines high, a port there
    std::function<std::uint8_t(std::uint8_t)> answer;  // set: status from the data register
};
