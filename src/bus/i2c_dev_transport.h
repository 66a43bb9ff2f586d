#pragma once
// The frames over a Linux I2C adapter: each frame is one message to the display at 7-bit
// address 0x37 (0x6E/0x6F on the wire), and a refused address or byte fails the whole
// frame. Memory-frame bytes are queued as the caller forms them and go out whole with
// the checksum; the block read is one 128-byte read handed over byte by byte.
#include <cstdint>
#include <string>
#include <vector>

#include "bus/transport.h"

class I2cDevice;

class I2cDevTransport final : public BusTransport {
public:
    explicit I2cDevTransport(I2cDevice& device) : device_(device) {}

    int presence_chk() override;
    int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) override;
    int frame_begin() override;
    int frame_send(std::uint8_t byte) override;
    int frame_checksum(std::uint8_t checksum) override;
    void frame_stop() override;
    int block_read_start() override;
    int block_read_byte(bool last) override;
    void block_read_end() override;
    BusFault fault() const override { return fault_; }
    std::string doubt() const override { return doubt_; }
    BusDescription describe() const override;
    int ddc_read(std::uint8_t segment, std::uint8_t offset, std::span<std::uint8_t> bytes) override;

    int last_error() const { return last_error_; }  // errno of the last failed message, 0 after success

private:
    int send(const std::uint8_t* bytes, std::size_t count);
    // Keeps err as the last error and what it says of the adapter as the fault.
    void note(int err);
    // An answer that may be a line held low: true (and the fault set) when an address no
    // device uses answers too.
    bool every_address_answers();
    // Whether the data line is held low, as the reads around the display can tell.
    bool line_held();

    I2cDevice& device_;
    std::vector<std::uint8_t> frame_;  // bytes after the address, as queued
    std::vector<std::uint8_t> block_;
    std::size_t next_ = 0;
    int last_error_ = 0;
    BusFault fault_;
    bool zero_writes_answered_everywhere_ = false;  // seen once: only reads tell
    std::string doubt_;
};
