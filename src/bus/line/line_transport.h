#pragma once
// The line-level master: the frames as exact sequences of the I2C conditions and byte
// transfers on the printer-port lines, each byte on the bus the moment it is formed.
#include "bus/transport.h"

class LineTransport final : public BusTransport {
public:
    int presence_chk() override;
    int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) override;
    int frame_begin() override;
    int frame_send(std::uint8_t byte) override;
    int frame_checksum(std::uint8_t checksum) override;
    void frame_stop() override;
    int block_read_start() override;
    int block_read_byte(bool last) override;
    void block_read_end() override;
    // A line the last start found held low.
    BusFault fault() const override;
    // The port in use, whose lines are read.
    BusDescription describe() const override;
    int ddc_read(std::uint8_t segment, std::uint8_t offset, std::span<std::uint8_t> bytes) override;
};

// The one line-level master of the printer-port lines, for the wiring to install.
LineTransport& line_transport();
