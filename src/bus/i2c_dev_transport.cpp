#include "bus/i2c_dev_transport.h"

#include <algorithm>
#include <array>
#include <cerrno>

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

void I2cDevTransport::note(int err) {
    last_error_ = err;
    fault_ = {};
    if (err == 0) return;
    BusProblem problem = device_.transfer_problem(err, kDisplayAddress);
    if (problem.what.empty()) return;  // the display's refusal, not the adapter's trouble
    const BusFault::Kind kind = err == ETIMEDOUT || err == EINTR ? BusFault::kTimedOut
                                : err == EBUSY                    ? BusFault::kAddressHeld
                                                                  : BusFault::kGone;
    fault_ = {kind, std::move(problem)};
}

bool I2cDevTransport::every_address_answers() {
    if (device_.probe(kNoDeviceAddress) != 0) return false;
    fault_ = {BusFault::kLineHeld, {"every address answers: SDA held low?", "check the cable and the monitor's power"}};
    return true;
}

int I2cDevTransport::send(const std::uint8_t* bytes, std::size_t count) {
    note(device_.write(kDisplayAddress, bytes, count));
    return last_error_;
}

int I2cDevTransport::presence_chk() {
    note(device_.probe(kDisplayAddress));
    // Through an adapter a held data line reads as an acknowledge: an answer counts only
    // when an address nothing uses stays silent.
    const bool answered = last_error_ == 0 && !every_address_answers();
    protocol_wait(ProtocolWait::Settle);
    return answered ? 0 : 1;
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
    note(device_.read(kDisplayAddress, block_.data(), block_.size()));
    // A held data line reads as 0x00 at every bit: a block of nothing but zeros is such a
    // line when every address answers too.
    const bool all_zero = std::all_of(block_.begin(), block_.end(), [](std::uint8_t b) { return b == 0; });
    const bool failed = last_error_ != 0 || (all_zero && every_address_answers());
    // A failed read brings nothing back: show it as a silent bus would read.
    if (failed) block_.assign(kBlockReadSize, kReleasedLine);
    return failed ? 1 : 0;
}

BusDescription I2cDevTransport::describe() const { return {device_.path(), false}; }

int I2cDevTransport::ddc_read(std::uint8_t segment, std::uint8_t offset, std::span<std::uint8_t> bytes) {
    std::uint8_t pointer = segment;
    std::uint8_t start = offset;
    std::vector<I2cMessage> messages;
    if (segment != 0) messages.push_back({kSegmentAddress, false, &pointer, 1});
    messages.push_back({kDdcAddress, false, &start, 1});
    messages.push_back({kDdcAddress, true, bytes.data(), bytes.size()});
    const int err = device_.transfer_all(messages);
    // The display's own address is not the one read here: a refusal is the port's answer,
    // and only the adapter's own trouble is kept as the bus's fault.
    last_error_ = err;
    fault_ = {};
    if (err != 0) {
        // A driver bound to 0x50 (eeprom, at24) is that read's trouble, not the bus's.
        if (BusProblem problem = err == EBUSY ? BusProblem{} : device_.transfer_problem(err, kDdcAddress);
            !problem.what.empty())
            fault_ = {err == ETIMEDOUT || err == EINTR ? BusFault::kTimedOut : BusFault::kGone, std::move(problem)};
        std::fill(bytes.begin(), bytes.end(), kReleasedLine);
        return 1;
    }
    // As at the display's address: a block of zeros from a held data line is no EDID.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }) && every_address_answers()) {
        std::fill(bytes.begin(), bytes.end(), kReleasedLine);
        return 1;
    }
    return 0;
}

int I2cDevTransport::block_read_byte(bool) {
    return next_ < block_.size() ? block_[next_++] : kReleasedLine;
}

void I2cDevTransport::block_read_end() { block_.clear(); }
