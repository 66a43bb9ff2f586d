#pragma once
// The simulated monitor's display controller: an I2C slave at 0x6E/0x6F that takes
// DDC/CI-style frames. It sees only the levels of the two bus lines and drives them only
// through its own open-drain pulls; it knows nothing of the program on the other side.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/faults.h"

namespace sim {
inline constexpr std::uint8_t kWriteAddress = 0x6E;
inline constexpr std::uint8_t kReadAddress = 0x6F;
inline constexpr std::uint8_t kSource = 0x50;
inline constexpr std::uint8_t kOpcode = 0x03;
inline constexpr std::uint8_t kLengthFlag = 0x80;
inline constexpr std::uint8_t kMemoryWrite = 0xE8;
inline constexpr std::uint8_t kMemoryRead = 0xE7;
inline constexpr std::uint8_t kEepromClear = 0xE4;
inline constexpr std::uint8_t kFirstBlock = 0xA8;  // blocks 0xA8, 0xAA, 0xAC, 0xAE
inline constexpr int kBlocks = 4;
inline constexpr int kBlockSize = 256;
inline constexpr int kEepromSize = kBlocks * kBlockSize;
inline constexpr int kReadLength = 128;  // bytes a memory-read frame asks for
inline constexpr int kVcpCodes = 256;
inline constexpr int kVcpUnset = -1;
// The DDC2B port a PC reads the EDID from: 0xA0/0xA1, and the E-DDC segment pointer 0x60.
inline constexpr std::uint8_t kDdcWriteAddress = 0xA0;
inline constexpr std::uint8_t kDdcReadAddress = 0xA1;
inline constexpr std::uint8_t kSegmentAddress = 0x60;
inline constexpr int kSegmentSize = 256;   // the bytes one segment pointer value selects
inline constexpr std::uint8_t kEdidBlock = 0xAE;
inline constexpr std::uint8_t kEdidOffset = 0x80;
inline constexpr int kEdidSize = 128;

// Index of a block byte 0xA8/0xAA/0xAC/0xAE, or -1 for anything else.
int block_index(std::uint8_t block_byte);
}  // namespace sim

// What the DDC port serves: bytes 0-127 the EDID, the rest of its 256 bytes 0xFF. A test
// may give it more (extension blocks over several segments).
using DdcImage = std::vector<std::uint8_t>;

// One write transfer at 0x6E that carried at least one byte after the address.
struct SimFrame {
    std::vector<std::uint8_t> bytes;  // in the order of transmission, the address byte first
    bool accepted = false;            // valid, every byte acknowledged, and acted on
};

using Eeprom = std::array<std::uint8_t, sim::kEepromSize>;

// When the monitor touches its memory, for a store shared with other processes: before a
// read transfer sends EEPROM bytes, and around a frame that may change the memory.
enum class MemoryAccess { Read, BeginChange, EndChange };

class SimMonitor {
public:
    explicit SimMonitor(SimFaults faults = {});

    // The bus lines' levels (true = high) after any change; the monitor reacts to edges.
    void observe(bool scl, bool sda);
    // One read of the status register; a stretched clock is held for a count of these.
    // Returns true when the monitor let go of SCL on this read.
    bool status_read();

    bool pulls_sda() const { return pull_sda_; }
    bool holds_scl() const { return hold_reads_ > 0; }

    SimFaults& faults() { return faults_; }
    const SimFaults& faults() const { return faults_; }

    Eeprom& eeprom() { return eeprom_; }
    const Eeprom& eeprom() const { return eeprom_; }
    std::uint8_t eeprom_at(std::uint8_t block_byte, std::uint8_t offset) const;
    void set_eeprom_at(std::uint8_t block_byte, std::uint8_t offset, std::uint8_t value);

    // The value last set under a VCP code (the two value bytes, high byte first), or kVcpUnset.
    int vcp(std::uint8_t code) const { return vcp_[code]; }
    std::array<int, sim::kVcpCodes>& vcp_values() { return vcp_; }

    // Called after a frame changed the EEPROM or a VCP value (the monitor's memory that a
    // state file keeps), once per frame.
    void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }
    // Called at each MemoryAccess; a change's on_change call comes between its BeginChange
    // and its EndChange.
    void set_memory_sync(std::function<void(MemoryAccess)> sync) { sync_ = std::move(sync); }

    const std::vector<SimFrame>& frames() const { return frames_; }
    int ignored() const { return ignored_; }                 // frames taken and not acted on
    int presence_checks() const { return presence_checks_; }  // 0x6E transfers without a byte
    int address_refusals() const { return address_refusals_; }
    // The bytes each read transfer at 0x6F returned, in order.
    const std::vector<std::vector<std::uint8_t>>& block_reads() const { return reads_; }
    // Total number of write transfers at 0x6E seen (presence checks and frames).
    int write_transfers() const { return write_transfers_; }

    // A fresh monitor's EEPROM: factory data of our own making and an EDID at 0xAE:0x80.
    static Eeprom factory_eeprom();

    // The monitor is switched on with its EEPROM as it now holds it: a controller that copies
    // its EDID to the DDC port only at power-on (the ddc-stale fault) serves this copy from
    // now on. The constructor does it; the wiring again once a state file is loaded.
    void power_on();
    // What a DDC2B read at 0x50 gets, from segment 0 offset 0 on: the EDID (the copy from
    // power-on with ddc-stale) and 0xFF to 256 bytes, or the image a test gave.
    DdcImage ddc_image() const;
    // Serves image at 0x50 instead (several segments of 256 bytes: the segment pointer at
    // 0x30 is then answered); an empty image goes back to the EEPROM's EDID.
    void set_ddc_image(DdcImage image) { ddc_image_ = std::move(image); }
    // Read transfers at 0xA1 (the PC's EDID reads) seen.
    int ddc_reads() const { return ddc_reads_; }

private:
    enum class Phase { Idle, Address, AddressAck, Receive, ReceiveAck, Transmit, MasterAck, Deaf };
    // A transfer on the DDC port: the offset written, the segment pointer, or a read.
    enum class Ddc { None, Offset, Segment, Read };

    void on_start();
    void on_stop();
    void on_rise(bool sda);
    void on_fall();
    void end_transfer();
    void address_complete();
    void byte_complete();
    void load_next_byte();
    void drive_bit();
    void stretch();
    bool ddc_address(std::uint8_t address);
    void ddc_byte(std::uint8_t byte);
    std::uint8_t ddc_next();
    bool refuses_byte(int index);
    bool frame_valid(const std::vector<std::uint8_t>& f) const;
    void act_on(const std::vector<std::uint8_t>& f);
    bool erase_all();  // every EEPROM byte to 0xFF; true when any changed

    SimFaults faults_;
    std::function<void()> on_change_;
    std::function<void(MemoryAccess)> sync_;
    Eeprom eeprom_;
    std::array<int, sim::kVcpCodes> vcp_{};

    // Line levels last seen.
    bool scl_ = true;
    bool sda_ = true;
    // What the monitor drives.
    bool pull_sda_ = false;
    int hold_reads_ = 0;

    Phase phase_ = Phase::Idle;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    bool reading_ = false;        // the transfer is a read at 0x6F
    bool listening_ = false;      // a write transfer at 0x6E, whether acknowledged or not
    bool acking_ = false;         // the address was acknowledged
    bool refused_byte_ = false;   // some byte of this transfer was refused
    bool master_acked_ = false;
    std::vector<std::uint8_t> incoming_;
    std::vector<std::uint8_t> outgoing_;
    std::uint8_t tx_byte_ = 0;

    bool clear_pending_ = false;  // an EEPROM clear that a slow erase has not shown yet
    int reads_before_clear_ = 0;
    int read_block_ = 0;       // where the next read transfer begins
    int read_offset_ = 0;

    Ddc ddc_ = Ddc::None;
    bool ddc_offset_set_ = false;  // this transfer's first byte, the offset, has come
    std::uint8_t ddc_offset_ = 0;  // where the next DDC read begins, kept between transfers
    std::uint8_t segment_ = 0;     // the segment pointer, back to 0 at every stop
    std::array<std::uint8_t, sim::kEdidSize> powered_edid_{};
    DdcImage ddc_image_;
    int ddc_reads_ = 0;

    std::vector<SimFrame> frames_;
    std::vector<std::vector<std::uint8_t>> reads_;
    int ignored_ = 0;
    int presence_checks_ = 0;
    int address_refusals_ = 0;
    int write_transfers_ = 0;
};
