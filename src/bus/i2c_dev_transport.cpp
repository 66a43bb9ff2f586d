#include "bus/i2c_dev_transport.h"

#include <array>

#include "bus/frames.h"
#include "bus/address.h"
#include "bus/presence.h"
#include "bus/waits.h"
#include "platform/os/clock.h"
#include "platform/hw/i2c_dev.h"

namespace {
constexpr std::uint8_t kReleasedLine = 0xFF;  // what a byte that never came reads as
constexpr std::size_t kFrameBytes = 32;
}  // namespace

int I2cDevTransport::send(const std::uint8_t* bytes, std::size_t count) {
    last_error_ = device_.write(kDisplayAddress, bytes, count);
    return last_error_;
}

int I2cDevTransport::presence_chk() {
    last_error_ = device_.probe(kDisplayAddress);
    protocol_wait(ProtocolWait::Settle);
    return last_error_ == 0 ? 0 : 1;
}

int I2cDevTransport::set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) {
    std::array<std::uint8_t, 7> bytes{kFrameSource, kSetVcpLength, kFrameOpcode, vcp, kVcpHighByte, vcp_val, 0};
    std::uint8_t checksum = kDisplayWrite;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) checksum ^= bytes[i];
    bytes.back() = checksum;
    const int err = send(bytes.data(), bytes.size());
    protocol_wait(ProtocolWait::Settle);
    return err == 0 ? 1 : 0;
}

int I2cDevTransport::frame_begin() {
    frame_.clear();
    frame_.reserve(kFrameBytes);
    return 0;
}

int I2cDevTransport::frame_send(std::uint8_t byte) {
    frame_.push_back(byte);
    return 0;
}

int I2cDevTransport::frame_checksum(std::uint8_t checksum) {
    frame_.push_back(checksum);
    const int err = send(frame_.data(), frame_.size());
    frame_.clear();
    return err == 0 ? 0 : 1;
}

// A frame given up before its checksum was never sent; drop what was queued.
void I2cDevTransport::frame_stop() { frame_.clear(); }

int I2cDevTransport::block_read_start() {
    block_.assign(kBlockReadSize, kReleasedLine);
    next_ = 0;
    last_error_ = device_.read(kDisplayAddress, block_.data(), block_.size());
    // A failed read brings nothing back: show it as a silent bus would read.
    if (last_error_ != 0) block_.assign(kBlockReadSize, kReleasedLine);
    return last_error_ == 0 ? 0 : 1;
}

int I2cDevTransport::block_read_byte(bool) {
    return next_ < block_.size() ? block_[next_++] : kReleasedLine;
}

void I2cDevTransport::block_read_end() { block_.clear(); }
