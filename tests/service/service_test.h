#pragma once
// Fixture of the service and EEPROM screens: the simulated monitor on the virtual port, keys
// handed over one per read, and the screen taken at every key and every terminal refresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/hw/port_registers.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "service/screen_probe.h"
#include "support/harness.h"
#include "support/sim_bus.h"

class ServiceTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        start_monitor({});
    }
    void TearDown() override {
        set_port_backend(nullptr);
        set_screen_view(nullptr);
        SystemTest::TearDown();
    }

    // A fresh monitor with these faults on the port, fresh keys, screen and clock record.
    void start_monitor(SimFaults faults) {
        bus_.reset(std::move(faults));
        restart();
    }
    void restart() {
        screen_reset();
        keyboard_reset();
        keys_.clear();
        keys_.reads.clear();
        keys_.set_pace(ScriptedKeys::Pace::OnePerPoll);
        probe_ = ScreenProbe{};
        clock_.sleeps.clear();
        set_key_source(&keys_);
        set_screen_view(&probe_);
    }
    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys_.push(k);
    }

    // The bytes of every frame the monitor took (write transfers with a byte after the address).
    std::vector<Bytes> frames_sent() const {
        std::vector<Bytes> out;
        for (const SimFrame& f : bus_.frames()) out.push_back(f.bytes);
        return out;
    }

    // The same without the memory-read frames of a read-back.
    std::vector<Bytes> frames_written() const {
        std::vector<Bytes> out;
        for (const Bytes& f : frames_sent())
            if (f.size() < 5 || f[4] != kMemoryReadCode) out.push_back(f);
        return out;
    }
    // The text the screen showed at (x, y) at any refresh, `n` cells of it.
    bool ever_showed(int x, int y, const std::string& text) const {
        for (const ScreenProbe::Shot& shot : probe_.shots)
            if (text_in(shot.cells, x, y, static_cast<int>(text.size())) == text) return true;
        return false;
    }
    static constexpr std::uint8_t kMemoryReadCode = 0xE7;

    SimBus bus_;
    ScreenProbe probe_;
};

// XOR of all bytes.
inline std::uint8_t xor_of(const Bytes& bytes, std::size_t n) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}
