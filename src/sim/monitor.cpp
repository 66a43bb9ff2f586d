// The display controller's bus side, written from the rules of the I2C bus: a START is SDA
// falling while SCL is high, a STOP is SDA rising while SCL is high; bits are sampled on
// the rising clock edge; the receiver drives its acknowledge after the clock falls and
// holds it to the next fall; a transmitter changes SDA only while SCL is low.
#include "sim/monitor.h"

#include <algorithm>

namespace sim {
// The distance from 0xA8 must be even and give an index below four: 0xAC gives 2, 0xA9 fails the
// parity test, and 0xB0 gives 4 and is refused.
int block_index(std::uint8_t block_byte) {
    if (block_byte < kFirstBlock || (block_byte - kFirstBlock) % 2 != 0) return -1;
    const int index = (block_byte - kFirstBlock) / 2;
    return index < kBlocks ? index : -1;
}
}  // namespace sim

namespace {
constexpr int kBitsPerByte = 8;
constexpr int kFrameHeader = 3;  // address, source, length
constexpr std::uint8_t kLengthMask = 0x7F;
}  // namespace

SimMonitor::SimMonitor(SimFaults faults) : faults_(std::move(faults)), eeprom_(factory_eeprom()) {
    vcp_.fill(sim::kVcpUnset);
    power_on();
}

void SimMonitor::power_on() {
    const auto edid = eeprom_.begin() + (sim::block_index(sim::kEdidBlock) * sim::kBlockSize + sim::kEdidOffset);
    std::copy_n(edid, sim::kEdidSize, powered_edid_.begin());
}

DdcImage SimMonitor::ddc_image() const {
    if (!ddc_image_.empty()) return ddc_image_;
    DdcImage image(sim::kSegmentSize, 0xFF);
    if (faults_.ddc_stale) {
        std::copy(powered_edid_.begin(), powered_edid_.end(), image.begin());
    } else {
        for (int i = 0; i < sim::kEdidSize; ++i)
            image[static_cast<std::size_t>(i)] = eeprom_at(sim::kEdidBlock, static_cast<std::uint8_t>(sim::kEdidOffset + i));
    }
    return image;
}

Eeprom SimMonitor::factory_eeprom() {
    Eeprom e;
    e.fill(0xFF);
    // Blocks 0xA8 to 0xAC: a factory table of adjustment values, a pattern that shows up
    // well in a hex dump.
    for (int i = 0; i < 0x60; ++i) e[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x40 + (i * 7) % 0x80);
    e[sim::kBlockSize + 0] = 0x15;  // a serial number in block 0xAA
    e[sim::kBlockSize + 1] = 0x07;
    e[sim::kBlockSize + 2] = 0x19;
    e[sim::kBlockSize + 3] = 0x96;
    // Block 0xAE: the self raster byte (0x00: the user's display) and an EDID at 0x80.
    const std::size_t ae = 3 * sim::kBlockSize;
    e[ae + 0x7A] = 0x00;
    static constexpr std::array<std::uint8_t, 128> kEdid = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,  // header
        0x24, 0xC3, 0x17, 0x15, 0x01, 0x00, 0x00, 0x00,  // maker "ICC", product 0x1517, serial 1
        0x20, 0x08, 0x01, 0x03,                          // week 32 of 1998, EDID 1.3
        0x08, 0x28, 0x1E, 0x78, 0xEB,                    // analog, 40x30 cm, gamma 2.2, DPMS, GTF
        0xC6, 0x40, 0xA0, 0x55, 0x4A, 0x9A, 0x25, 0x13, 0x48, 0x4C,  // chromaticity
        0xFF, 0xEF, 0x80,                                // established timings
        0x31, 0x59, 0x45, 0x59, 0x61, 0x59, 0x81, 0x59,  // standard timings
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    // The initialisers cover the first 0x36 bytes and the rest are zero; the 72 descriptor bytes
    // then fill 0x36 to 0x7D.
    std::copy(kEdid.begin(), kEdid.end(), e.begin() + static_cast<std::ptrdiff_t>(ae + 0x80));
    // Descriptors: the preferred mode (1024x768 at 85 Hz), the range limits, a name and a
    // dummy descriptor.
    std::uint8_t* d = e.data() + ae + 0x80 + 0x36;
    static constexpr std::array<std::uint8_t, 72> kDescriptors = {
        0xEA, 0x24, 0x00, 0x60, 0x41, 0x00, 0x28, 0x30, 0x30, 0x60, 0x13, 0x00, 0x90, 0x2C, 0x11, 0x00, 0x00, 0x1E,
        0x00, 0x00, 0x00, 0xFD, 0x00, 0x32, 0x78, 0x1E, 0x60, 0x10, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
        0x00, 0x00, 0x00, 0xFC, 0x00, 'I',  'C',  'C',  ' ',  '1',  '7',  ' ',  'C',  'R',  'T',  0x0A, 0x20, 0x20,
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::copy(kDescriptors.begin(), kDescriptors.end(), d);
    e[ae + 0x80 + 0x7E] = 0x00;  // no extensions
    std::uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + e[ae + 0x80 + static_cast<std::size_t>(i)]);
    // Makes the 128 EDID bytes add up to 0 modulo 256: a sum of 0x30 gives 0xD0, and a sum of 0
    // gives 0x100, which the cast cuts to 0.
    e[ae + 0xFF] = static_cast<std::uint8_t>(0x100 - sum);
    return e;
}

// A byte that names no block reads as 0xFF, just like an erased cell. The offset is eight bits
// wide, so it cannot leave its block: 0xAC with offset 0x10 is cell 2 * 256 + 16 = 528.
std::uint8_t SimMonitor::eeprom_at(std::uint8_t block_byte, std::uint8_t offset) const {
    const int b = sim::block_index(block_byte);
    if (b < 0) return 0xFF;
    return eeprom_[static_cast<std::size_t>(b * sim::kBlockSize + offset)];
}

// Changes the cell directly, without the change or sync callbacks that a frame triggers; a byte
// that names no block is ignored.
void SimMonitor::set_eeprom_at(std::uint8_t block_byte, std::uint8_t offset, std::uint8_t value) {
    const int b = sim::block_index(block_byte);
    if (b >= 0) eeprom_[static_cast<std::size_t>(b * sim::kBlockSize + offset)] = value;
}

// Compares the new levels with the last ones. SDA counts as START or STOP only if SCL was high
// before and after; if both lines change in one call, the clock edge wins and the new SDA level is
// the one sampled. An absent monitor still tracks the levels, so that clearing the fault later
// does not produce a false edge.
void SimMonitor::observe(bool scl, bool sda) {
    if (faults_.absent) {
        scl_ = scl;
        sda_ = sda;
        return;
    }
    const bool scl_was = scl_;
    const bool sda_was = sda_;
    scl_ = scl;
    sda_ = sda;
    if (scl && scl_was && sda != sda_was) {
        if (sda)
            on_stop();
        else
            on_start();
    } else if (scl && !scl_was) {
        on_rise(sda);
    } else if (!scl && scl_was) {
        on_fall();
    }
}

// With a hold of 3, the first two reads return false and the third returns true as the count
// reaches 0. With nothing held there is no release to report.
bool SimMonitor::status_read() {
    if (hold_reads_ == 0) return false;
    return --hold_reads_ == 0;
}

void SimMonitor::on_start() {
    end_transfer();  // a repeated start ends the transfer before it
    phase_ = Phase::Address;
    bits_ = 0;
    shift_ = 0;
}

void SimMonitor::on_stop() {
    end_transfer();
    phase_ = Phase::Idle;
    segment_ = 0;  // a segment pointer holds for the transfer that follows it, up to its stop
}

void SimMonitor::end_transfer() {
    pull_sda_ = false;
    hold_reads_ = 0;
    if (listening_) {
        if (incoming_.size() > 1) {
            SimFrame frame{incoming_, false};
            frame.accepted = acking_ && !refused_byte_ && frame_valid(incoming_);
            if (frame.accepted) {
                const bool may_change = incoming_[4] != sim::kMemoryRead;
                if (may_change && sync_) sync_(MemoryAccess::BeginChange);
                act_on(incoming_);
                if (may_change && sync_) sync_(MemoryAccess::EndChange);
            } else
                ++ignored_;
            frames_.push_back(std::move(frame));
        } else if (incoming_.size() == 1) {
            ++presence_checks_;
        }
    }
    if (reading_) reads_.push_back(outgoing_);
    ddc_ = Ddc::None;
    listening_ = false;
    reading_ = false;
    acking_ = false;
    refused_byte_ = false;
    incoming_.clear();
    outgoing_.clear();
}

void SimMonitor::on_rise(bool sda) {
    switch (phase_) {
        case Phase::Address:
        case Phase::Receive:
            // Bits arrive highest first. The clock rise before a STOP also shifts in one bit,
            // which does no harm since a byte counts only after eight.
            if (bits_ < kBitsPerByte) {
                shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
                ++bits_;
            }
            break;
        case Phase::Transmit:
            ++bits_;
            break;
        case Phase::MasterAck:
            master_acked_ = !sda;
            break;
        default:
            break;
    }
}

void SimMonitor::on_fall() {
    switch (phase_) {
        case Phase::Address:
            if (bits_ == kBitsPerByte) address_complete();
            break;
        case Phase::AddressAck:
            pull_sda_ = false;
            if (reading_ || ddc_ == Ddc::Read) {
                if (sync_) sync_(MemoryAccess::Read);
                outgoing_.clear();
                load_next_byte();
            } else if (listening_ || ddc_ != Ddc::None) {
                phase_ = Phase::Receive;
                bits_ = 0;
                shift_ = 0;
            } else {
                phase_ = Phase::Deaf;
            }
            stretch();
            break;
        case Phase::Receive:
            if (bits_ == kBitsPerByte) byte_complete();
            break;
        case Phase::ReceiveAck:
            pull_sda_ = false;
            phase_ = Phase::Receive;
            bits_ = 0;
            shift_ = 0;
            stretch();
            break;
        case Phase::Transmit:
            if (bits_ == kBitsPerByte) {
                pull_sda_ = false;  // the master's acknowledge bit
                phase_ = Phase::MasterAck;
                master_acked_ = false;
            } else {
                drive_bit();
            }
            stretch();
            break;
        case Phase::MasterAck:
            if (master_acked_) {
                load_next_byte();
            } else {
                phase_ = Phase::Deaf;  // the master ends the read; wait for its stop
            }
            stretch();
            break;
        default:
            break;
    }
}

void SimMonitor::address_complete() {
    const std::uint8_t address = shift_;
    phase_ = Phase::AddressAck;
    if (address == sim::kWriteAddress) {
        listening_ = true;
        incoming_.assign(1, address);
        ++write_transfers_;
        bool refuse = write_transfers_ <= faults_.busy_checks;
        if (refuses_byte(0)) refuse = true;
        if (refuse) ++address_refusals_;
        acking_ = !refuse;
    } else if (address == sim::kReadAddress) {
        reading_ = true;
        acking_ = !refuses_byte(0);  // nack=M:0 takes the read address after frame M-1 too
    } else if (!ddc_address(address)) {
        phase_ = Phase::Deaf;  // another device's transfer
        return;
    }
    pull_sda_ = acking_;
    if (acking_) stretch();
    if (!acking_ && reading_) reading_ = false;
}

// The DDC port: an EEPROM-like device at 0xA0/0xA1 that serves the EDID, and the segment
// pointer at 0x60 where the port holds more than one segment.
bool SimMonitor::ddc_address(std::uint8_t address) {
    if (faults_.ddc_absent) return false;
    const bool segmented = ddc_image_.size() > static_cast<std::size_t>(sim::kSegmentSize);
    if (address == sim::kDdcWriteAddress) {
        ddc_ = Ddc::Offset;
        ddc_offset_set_ = false;
    } else if (address == sim::kDdcReadAddress) {
        ddc_ = Ddc::Read;
        ++ddc_reads_;
    } else if (address == sim::kSegmentAddress && segmented) {
        ddc_ = Ddc::Segment;
    } else {
        return false;
    }
    acking_ = true;
    return true;
}

// A write to the port: the first byte sets the offset; more bytes are acknowledged and
// change nothing, as a write-protected DDC port does.
void SimMonitor::ddc_byte(std::uint8_t byte) {
    if (ddc_ == Ddc::Segment) {
        segment_ = byte;
    } else if (!ddc_offset_set_) {
        ddc_offset_ = byte;
        ddc_offset_set_ = true;
    }
}

std::uint8_t SimMonitor::ddc_next() {
    const std::size_t at = static_cast<std::size_t>(segment_) * sim::kSegmentSize + ddc_offset_;
    ++ddc_offset_;  // wraps within the 256 bytes of the segment, as an EEPROM's address counter
    const DdcImage image = ddc_image();
    return at < image.size() ? image[at] : std::uint8_t{0xFF};
}

void SimMonitor::byte_complete() {
    if (ddc_ != Ddc::None) {
        ddc_byte(shift_);
        pull_sda_ = true;
        phase_ = Phase::ReceiveAck;
        stretch();
        return;
    }
    incoming_.push_back(shift_);
    const int index = static_cast<int>(incoming_.size()) - 1;
    const bool refuse = refuses_byte(index);
    if (refuse) refused_byte_ = true;
    pull_sda_ = acking_ && !refuse;
    phase_ = Phase::ReceiveAck;
    if (acking_) stretch();
}

// Frames count from 1, and only a transfer with bytes after the address advances the count: after
// two frames, a presence check and the next frame both look for faults of frame 3. Each fault
// fires once, and one call uses up at most one.
bool SimMonitor::refuses_byte(int index) {
    const int frame = static_cast<int>(frames_.size()) + 1;
    for (NackFault& f : faults_.nacks) {
        if (!f.fired && f.frame == frame && f.byte == index) {
            f.fired = true;
            return true;
        }
    }
    return false;
}

void SimMonitor::load_next_byte() {
    if (ddc_ == Ddc::Read) {
        tx_byte_ = ddc_next();
        outgoing_.push_back(tx_byte_);
        phase_ = Phase::Transmit;
        bits_ = 0;
        drive_bit();
        return;
    }
    const int index = static_cast<int>(outgoing_.size());
    std::uint8_t byte = eeprom_[static_cast<std::size_t>(read_block_ * sim::kBlockSize + read_offset_)];
    read_offset_ = (read_offset_ + 1) % sim::kBlockSize;
    for (const CorruptFault& c : faults_.corrupt)
        if (c.index == index) byte ^= c.mask;
    outgoing_.push_back(byte);
    tx_byte_ = byte;
    phase_ = Phase::Transmit;
    bits_ = 0;
    drive_bit();
}

void SimMonitor::drive_bit() {
    // The highest bit goes first, and a 1 is sent by letting go of the line: for 0xA0 the monitor
    // releases, pulls, releases, then pulls five times.
    const int bit = (tx_byte_ >> (kBitsPerByte - 1 - bits_)) & 1;
    pull_sda_ = bit == 0;
}

void SimMonitor::stretch() {
    if (faults_.stretch_reads > 0 && (acking_ || reading_ || ddc_ == Ddc::Read)) hold_reads_ = faults_.stretch_reads;
}

// The length counts the bytes between itself and the checksum, which is the XOR of all bytes
// before it, address included. For 6E 50 84 03 10 00 32 9B, n is 4, the size is 3 + 4 + 1 = 8 and
// the XOR gives 9B.
bool SimMonitor::frame_valid(const std::vector<std::uint8_t>& f) const {
    if (f.size() < kFrameHeader + 2) return false;  // at least the opcode and a checksum
    if (f[1] != sim::kSource || (f[2] & sim::kLengthFlag) == 0) return false;
    const std::size_t n = f[2] & kLengthMask;
    if (f.size() != kFrameHeader + n + 1) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < f.size(); ++i) sum ^= f[i];
    if (sum != f.back()) return false;
    // With n at 1, f[4] would be the checksum rather than a code.
    if (n < 2 || f[3] != sim::kOpcode) return false;
    const std::uint8_t code = f[4];
    if (code == sim::kMemoryWrite) return n >= 4 && sim::block_index(f[5]) >= 0;
    if (code == sim::kMemoryRead) return n == 4 && sim::block_index(f[5]) >= 0;
    return n == 4;  // Set-VCP: code, value high byte, value low byte
}

bool SimMonitor::erase_all() {
    bool changed = false;
    for (std::uint8_t& cell : eeprom_) {
        changed = changed || cell != 0xFF;
        cell = 0xFF;
    }
    return changed;
}

void SimMonitor::act_on(const std::vector<std::uint8_t>& f) {
    const std::uint8_t code = f[4];
    bool changed = false;
    if (code == sim::kMemoryWrite) {
        if (faults_.eeprom_read_only) return;
        const int block = sim::block_index(f[5]);
        int offset = f[6];
        for (std::size_t i = 7; i + 1 < f.size(); ++i) {
            std::uint8_t& cell = eeprom_[static_cast<std::size_t>(block * sim::kBlockSize + offset)];
            changed = changed || cell != f[i];
            cell = f[i];
            offset = (offset + 1) % sim::kBlockSize;  // a write wraps within its block
        }
    } else if (code == sim::kMemoryRead) {
        read_block_ = sim::block_index(f[5]);
        read_offset_ = f[6];
        // A slow erase shows once enough reads of the old contents have been answered.
        if (clear_pending_ && reads_before_clear_-- <= 0) {
            clear_pending_ = false;
            changed = erase_all();
        }
    } else {
        const int value = (f[5] << 8) | f[6];
        changed = vcp_[code] != value;
        vcp_[code] = value;
        if (code == sim::kEepromClear && !faults_.eeprom_read_only) {
            if (faults_.clear_after_reads > 0) {
                clear_pending_ = true;
                reads_before_clear_ = faults_.clear_after_reads;
            } else {
                changed = erase_all() || changed;
            }
        }
    }
    if (changed && on_change_) on_change_();
}
