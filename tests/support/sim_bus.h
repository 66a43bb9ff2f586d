#pragma once
// A simulated monitor on the virtual printer port, for tests of anything that talks to the
// monitor. Derive the fixture from SimBusTest (it is a SystemTest) or keep a SimBus object
// in your own fixture; either installs a fresh monitor as the port backend and removes it
// at the end of the test.
//
// What the monitor does: it acknowledges 0x6E and 0x6F and every byte sent to it (unless a
// fault says otherwise), and acts on a frame at its stop condition when the source byte
// (0x50), the length byte, the opcode (0x03) and the XOR checksum are right: Set-VCP stores
// the value under its code (the EEPROM-clear code 0xE4 also fills the EEPROM with 0xFF);
// memory-write stores its data bytes into the block from the address on; memory-read sets
// where the next read transfer at 0x6F begins. A wrong frame is logged with accepted=false
// and counted in ignored(). Faults (see src/sim/faults.h) can be changed at any time, also
// between two steps of a test; they act from the next bus event on.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"
#include "platform/hw/vcd_trace.h"
#include "support/harness.h"

using Bytes = std::vector<std::uint8_t>;

class SimBus {
public:
    explicit SimBus(SimFaults faults = {});
    ~SimBus();  // uninstalls the port backend
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // A fresh monitor (factory EEPROM, no VCP values, empty logs) with these faults.
    void reset(SimFaults faults = {});

    SimFaults& faults() { return monitor_->faults(); }

    // --- what the monitor took ---
    // Every write transfer at 0x6E with at least one byte after the address, in order.
    const std::vector<SimFrame>& frames() const { return monitor_->frames(); }
    Bytes frame_bytes(std::size_t i) const;      // bytes of frame i (0-based), address first
    std::vector<Bytes> accepted_frames() const;  // bytes of the frames it acted on
    int ignored() const { return monitor_->ignored(); }  // frames not acted on
    int presence_checks() const { return monitor_->presence_checks(); }  // address-only transfers
    int write_transfers() const { return monitor_->write_transfers(); }  // frames + presence checks
    int address_refusals() const { return monitor_->address_refusals(); }  // 0x6E not acknowledged
    // The bytes every read transfer at 0x6F returned (after any corrupt fault), in order.
    const std::vector<Bytes>& block_reads() const { return monitor_->block_reads(); }

    // --- what the monitor holds ---
    int vcp(std::uint8_t code) const { return monitor_->vcp(code); }  // sim::kVcpUnset if never set
    std::uint8_t eeprom(std::uint8_t block_byte, std::uint8_t offset) const {
        return monitor_->eeprom_at(block_byte, offset);
    }
    void set_eeprom(std::uint8_t block_byte, std::uint8_t offset, std::uint8_t value) {
        monitor_->set_eeprom_at(block_byte, offset, value);
    }
    // Bytes from offset on in one block (wrapping within the block).
    void set_eeprom(std::uint8_t block_byte, std::uint8_t offset, const Bytes& bytes);
    Bytes eeprom_bytes(std::uint8_t block_byte, std::uint8_t offset, int count) const;
    void fill_eeprom(std::uint8_t value) { monitor_->eeprom().fill(value); }

    // --- the port ---
    VirtualPort& port() { return *port_; }
    SimMonitor& monitor() { return *monitor_; }
    bool lines_released() const { return port_->scl() && port_->sda(); }

    // Records the bus into a VCD file until stop_trace() or the end of the test.
    bool start_trace(const std::string& path);
    void stop_trace();

private:
    std::unique_ptr<SimMonitor> monitor_;
    std::unique_ptr<VirtualPort> port_;
    VcdTrace trace_;
};

class SimBusTest : public SystemTest {
protected:
    void SetUp() override;
    void TearDown() override;
    SimBus& sim() { return *sim_; }

private:
    std::unique_ptr<SimBus> sim_;
};

// Decodes a VCD trace with sigrok-cli's I2C decoder: one entry per transfer, each a list
// of "A:6E+" (address with ACK) / "6E-" style tokens, "W 50+" written bytes, "R 12-" read
// bytes; + for ACK, - for NACK. Empty result with ok=false when sigrok-cli is missing.
struct DecodedBus {
    bool ok = false;
    std::string error;
    struct Transfer {
        std::uint8_t address = 0;  // 8-bit form: 0x6E or 0x6F
        bool address_ack = false;
        Bytes bytes;               // data bytes in order
        std::vector<bool> acks;    // the ACK of each data byte
        std::uint64_t start_us = 0;  // trace time of its start and of its stop (1 us a sample)
        std::uint64_t stop_us = 0;
    };
    std::vector<Transfer> transfers;
};
// Sends a memory frame the way the screens build it: the display's write address, then the
// given bytes, then the running XOR of all of them from the address on.
void send_memory_frame(const Bytes& after_address);

bool sigrok_available();
DecodedBus decode_i2c_trace(const std::string& vcd_path);
