#pragma once
// A simulated Linux kernel with I2C adapters behind i2c-dev, for runs and tests without an
// adapter. It answers the system calls on its device files as the kernel documents them
// (errno values included) and carries each message onto the two lines of a port with a
// plain bit-level master of its own, so the simulated monitor on the virtual port answers
// an adapter just as it answers the printer-port master. Calls on other paths and file
// descriptors go to the real kernel.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hw/syscalls.h"

class PortRegisters;
struct i2c_msg;

struct SimAdapter {
    std::string path;                  // e.g. "/dev/i2c-3"
    PortRegisters* bus = nullptr;      // the lines it drives; nullptr: an empty bus
    bool on_port_backend = false;      // drive the installed port backend's lines instead
    int open_errno = 0;                // open fails with this (EACCES, ENOENT, ...)
    bool is_adapter = true;            // false: a device file that is no adapter (ENOTTY)
    bool plain_i2c = true;             // I2C_FUNC_I2C in the functionality mask
    bool rdwr = true;                  // false: I2C_RDWR fails with EOPNOTSUPP
    bool zero_length = true;           // false: zero-length messages fail with EOPNOTSUPP
    bool zero_length_done_everywhere = false;  // a zero-length write reports done at every address
    int other_device = -1;             // another device answers here, its reads all `other_reads`
    std::uint8_t other_reads = 0x00;
    int other_read_errno = 0;          // reads there fail with this (EOPNOTSUPP, ...) instead
    bool hangs = false;                // every transfer sleeps until an alarm ends it
    bool times_out = false;            // every transfer ends with ETIMEDOUT, as a driver's own timeout
    int driver_address = -1;           // a kernel driver is bound here: I2C_SLAVE on it gives EBUSY
    int gone_after = -1;               // the adapter goes away after this many transfers (-1: never)
    bool gone = false;                 // gone: every call on its open files gives ENODEV
    int stretch_limit_reads = 1000;    // the master's bound on a held clock
};

class SimI2cKernel final : public Syscalls {
public:
    SimI2cKernel() = default;
    SimAdapter& add(SimAdapter adapter);  // returns the stored adapter (change it at will)

    int open(const char* path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    ssize_t read(int fd, void* buf, std::size_t count) override;
    ssize_t write(int fd, const void* buf, std::size_t count) override;
    void arm_alarm(unsigned ms) override;
    void disarm_alarm() override;

    // What the program did.
    struct Log {
        int rdwr_calls = 0;
        int plain_writes = 0;
        int plain_reads = 0;
        int interrupted = 0;      // transfers an alarm ended
        int unbounded_waits = 0;  // transfers that would have slept for ever (no alarm armed)
        long timeout_10ms = -1;   // the last I2C_TIMEOUT and I2C_RETRIES set
        long retries = -1;
        int open_fds = 0;
    };
    const Log& log() const { return log_; }

private:
    struct Open {
        SimAdapter* adapter = nullptr;
        int slave = -1;  // I2C_SLAVE; -1: not set
    };
    Open* find(int fd);
    // One message on the adapter's lines; 0 or the errno the kernel would give.
    int transfer(SimAdapter& a, std::uint8_t address, bool reading, std::uint8_t* buf, std::size_t len);
    int transfer(SimAdapter& a, std::span<i2c_msg> messages);

    std::vector<std::unique_ptr<SimAdapter>> adapters_;
    std::map<int, Open> fds_;
    int next_fd_ = 1000;  // far above anything the real kernel hands out in a test
    bool alarm_armed_ = false;
    Log log_;
};
