#pragma once
// A Linux I2C adapter through i2c-dev (/dev/i2c-N): whole messages to and from one 7-bit
// address. Uses combined transfers (I2C_RDWR) and falls back to I2C_SLAVE with plain
// write()/read() where a driver refuses them, as some graphics drivers do. Every call is
// bounded: the adapter's own timeout and retries are set, and a call that still sleeps is
// interrupted by an alarm.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/hw/bus_problem.h"

namespace i2c_dev {
inline constexpr unsigned kTimeout10Ms = 50;   // adapter timeout: 500 ms, in the kernel's 10 ms units
inline constexpr unsigned kRetries = 1;        // the adapter retries a lost arbitration once
inline constexpr unsigned kCallLimitMs = 2000; // no call may sleep longer than this
}  // namespace i2c_dev

// "3" and "i2c-3" name /dev/i2c-3 (under dev_root); anything with a '/' is a path as it stands.
std::string i2c_device_path(const std::string& device, const std::string& dev_root = "/dev");
// Whether device is one of those three forms (an adapter's number, i2c-N, or a path).
bool names_i2c_device(const std::string& device);

// One message of a combined transfer.
struct I2cMessage {
    std::uint8_t address = 0;
    bool reading = false;
    std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
};

class I2cDevice {
public:
    I2cDevice() = default;
    ~I2cDevice() { close(); }
    I2cDevice(const I2cDevice&) = delete;
    I2cDevice& operator=(const I2cDevice&) = delete;

    // Opens the adapter and checks it can do plain I2C; on failure error() says why and what
    // to do, in one line.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const BusProblem& problem() const { return problem_; }
    const std::string& path() const { return path_; }

    // One message. 0 when it went through; otherwise the errno of the failure (ENXIO: the
    // address was refused; EREMOTEIO or EIO: a byte was refused; ETIMEDOUT, EINTR: it took
    // too long).
    int write(std::uint8_t address, const std::uint8_t* bytes, std::size_t count);
    int read(std::uint8_t address, std::uint8_t* bytes, std::size_t count);
    // Messages as one combined transfer, a repeated start between them, as a graphics driver
    // reads the EDID; where the driver refuses combined transfers, one after another (an
    // offset write still holds for the read after it; a segment pointer may not). 0 or the
    // errno of the first that failed.
    int transfer_all(std::span<const I2cMessage> messages);
    // Whether a device answers at address: a zero-length write, or a one-byte read where the
    // adapter cannot send one. 0 when it answered, else the errno.
    int probe(std::uint8_t address);

    bool combined_transfers() const { return rdwr_; }  // false after the fallback

    // What a failed message's errno says of the adapter itself, with what to do; an empty
    // `what` when it is the far side's answer (a refused address or byte). EBUSY names the
    // kernel driver that holds the address where sysfs says which.
    BusProblem transfer_problem(int err, std::uint8_t address) const;
    // Where sysfs is looked at (tests give a tree of their own).
    void set_sys_root(std::string root) { sys_root_ = std::move(root); }

private:
    int rdwr(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count);
    int plain(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count);
    int transfer(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count);
    void fail(BusProblem problem);

    int fd_ = -1;
    std::string path_;
    std::string error_;
    BusProblem problem_;
    bool rdwr_ = true;        // I2C_RDWR works, as far as is known
    bool zero_write_ = true;  // the adapter takes a zero-length write
    int slave_ = -1;          // the address I2C_SLAVE last set
    std::string sys_root_ = "/sys";
};

// The name of the kernel driver bound to address on adapter number (sysfs
// bus/i2c/devices/N-00AA/driver under sys_root), or "" when none is known.
std::string i2c_address_driver(const std::string& sys_root, int adapter, std::uint8_t address);
// The adapter's number in a device path (/dev/i2c-3: 3), or -1.
int i2c_adapter_number(const std::string& path);

// What is wrong with an adapter that cannot be used, and the remedy: errno err when opening
// path (or from its I2C_FUNCS), or an adapter without plain I2C.
BusProblem i2c_open_problem(const std::string& path, int err);
BusProblem i2c_no_plain_i2c_problem(const std::string& path);
