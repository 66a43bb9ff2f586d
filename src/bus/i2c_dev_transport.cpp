#include "bus/i2c_dev_transport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "bus/frames.h"
#include "bus/address.h"
#include "bus/presence.h"
#include "bus/waits.h"
#include "platform/os/clock.h"
#include "platform/hw/i2c_dev.h"

namespace {
constexpr std::uint8_t kReleasedLine = 0xFF;  // what a byte that never came reads as
constexpr std::size_t kFrameBytes = 32;
// The EDID's EEPROM on the same DDC lines, and the start of every EDID.
constexpr std::uint8_t kEdidAddress = 0x50;
constexpr std::array<std::uint8_t, 8> kEdidHeaderBytes = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The far side's no: the address or a byte not acknowledged.
bool refused(int err) { return err == ENXIO || err == EREMOTEIO || err == EIO; }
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
    if (!line_held()) return false;
    fault_ = {BusFault::kLineHeld, {"every address answers: SDA held low?", "check the cable and the monitor's power", ""}};
    return true;
}

// A zero-length write to the address no device uses is the quick test, and on most adapters
// the only one needed. Some adapters report such a write done at every address, though (the
// display cores of some graphics cards), and a device may sit there after all, so an answer
// is confirmed: a held data line reads 0x00 at that address, where such an adapter still
// refuses the read and a real device most often sends ones; a 0x00 is checked once more at
// the EDID's EEPROM, which a held line also acknowledges and reads as zeros. Where no read
// can tell (an error that is no refusal), the line counts as free: the frames themselves
// then say whether the display answers.
bool I2cDevTransport::line_held() {
    if (!zero_writes_answered_everywhere_ && device_.probe(kNoDeviceAddress) != 0) return false;
    std::uint8_t byte = kReleasedLine;
    if (const int err = device_.read(kNoDeviceAddress, &byte, 1); err != 0) {
        // The write was answered and the read is not: the adapter's zero-length writes say
        // nothing, and from now on the read is the test.
        if (refused(err)) {
            zero_writes_answered_everywhere_ = true;
        } else if (doubt_.empty()) {
            doubt_ = "cannot tell whether SDA is held low: an address no device uses answered and a read there "
                     "failed (" + std::string(std::strerror(err)) + "); went on as if the line were free";
        }
        return false;
    }
    if (byte != 0) return false;  // a device drives the line with ones: it moves
    const std::uint8_t offset = 0;
    if (device_.write(kEdidAddress, &offset, 1) != 0) return false;  // a held line acknowledges every byte
    std::array<std::uint8_t, kEdidHeaderBytes.size()> header{};
    header.fill(kReleasedLine);
    if (device_.read(kEdidAddress, header.data(), header.size()) != 0) return false;
    if (header == kEdidHeaderBytes) return false;
    return std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; });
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
