// An arbitrary kernel answers the i2c-dev system calls: every call takes the next fuzzer
// byte to choose success or one of the errors a driver may give (and a read's bytes come
// from the fuzzer too). Whatever it says, opening the adapter ends with an open device or
// a one-line reason, every frame returns a level in range, a block read hands over exactly
// 128 bytes, and no descriptor is left open after the close.
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bus/address.h"
#include "bus/frames.h"
#include "bus/presence.h"
#include "bus/i2c_dev_transport.h"
#include "bus/memory_frame.h"
#include "bus/transport.h"
#include "platform/os/clock.h"
#include "platform/hw/i2c_dev.h"
#include "platform/hw/syscalls.h"

namespace {

// Aborts with the line of the broken rule, for the finding's log.
void check_at(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "i2c_dev_fuzz.cpp:%d: check failed\n", line);
    std::abort();
}
#define check(ok) check_at((ok), __LINE__)

constexpr int kErrors[] = {ENXIO, EREMOTEIO, EIO, ETIMEDOUT, EINTR, EOPNOTSUPP, EINVAL, ENOTTY, EAGAIN, EBUSY};
constexpr int kFd = 77;

class FuzzKernel final : public Syscalls {
public:
    FuzzKernel(const std::uint8_t* d, std::size_t n) : data_(d), size_(n) {}

    int open(const char*, int) override {
        if (int err = outcome()) return fail(err);
        ++open_fds;
        return kFd;
    }
    int close(int fd) override {
        check(fd == kFd);
        --open_fds;
        return 0;
    }
    int ioctl(int fd, unsigned long request, void* arg) override {
        check(fd == kFd && open_fds == 1);
        if (int err = outcome()) return fail(err);
        if (request == I2C_FUNCS) *static_cast<unsigned long*>(arg) = next() & 1 ? I2C_FUNC_I2C : 0;
        if (request == I2C_RDWR) {
            auto* rdwr = static_cast<i2c_rdwr_ioctl_data*>(arg);
            check(rdwr->nmsgs == 1);
            i2c_msg& m = rdwr->msgs[0];
            // The display, or the stuck-bus probe at an address no device uses and at the EDID's.
            check(m.addr == kDisplayAddress || m.addr == kNoDeviceAddress || m.addr == kDdcAddress);
            check(m.len <= 128);
            if ((m.flags & I2C_M_RD) != 0)
                for (__u16 i = 0; i < m.len; ++i) m.buf[i] = next();
            return 1;
        }
        return 0;
    }
    ssize_t read(int fd, void* buf, std::size_t n) override {
        check(fd == kFd && n <= 128);
        if (int err = outcome()) return fail(err);
        auto* b = static_cast<std::uint8_t*>(buf);
        for (std::size_t i = 0; i < n; ++i) b[i] = next();
        return static_cast<ssize_t>(n - (next() % 2 == 0 ? 0 : n));  // sometimes short
    }
    ssize_t write(int fd, const void*, std::size_t n) override {
        check(fd == kFd && n <= 32);
        if (int err = outcome()) return fail(err);
        return static_cast<ssize_t>(next() % 4 == 0 ? n / 2 : n);
    }
    void arm_alarm(unsigned) override {
        check(!armed);
        armed = true;
    }
    void disarm_alarm() override { armed = false; }

    std::uint8_t next() { return size_ == 0 ? 0 : data_[pos_++ % size_]; }
    int open_fds = 0;
    bool armed = false;

private:
    // 0: the call succeeds; otherwise an errno a driver may give.
    int outcome() {
        const std::uint8_t b = next();
        return b < 160 ? 0 : kErrors[b % std::size(kErrors)];
    }
    static int fail(int err) {
        errno = err;
        return -1;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    SteppingClock clock;
    set_clock(&clock);
    FuzzKernel kernel(data, size);
    set_syscalls(&kernel);
    {
        I2cDevice device;
        if (!device.open("/dev/i2c-1")) {
            check(!device.error().empty() && std::strchr(device.error().c_str(), '\n') == nullptr);
            check(kernel.open_fds == 0);
        } else {
            I2cDevTransport transport(device);
            set_bus_transport(&transport);
            for (int step = 0; step < 8; ++step) {
                switch (kernel.next() % 4) {
                    case 0: {
                        const int level = presence_chk();
                        check(level == 0 || level == 1);
                        break;
                    }
                    case 1: {
                        const int r = set_vcp(kernel.next(), kernel.next());
                        check(r == 0 || r == 1);
                        break;
                    }
                    case 2: {
                        MemoryFrame frame;
                        open_memory_write(frame, 0xAE, 0x80, 16);
                        for (int i = 0; i < 16; ++i) check(frame.send(kernel.next()) == 0);
                        const int level = frame.end();
                        check(level == 0 || level == 1);
                        break;
                    }
                    default: {
                        send_memory_read(0xAE, 0x80);
                        int count = 0;
                        block_read([&](int i, int b) {
                            check(i == count++);
                            check(b >= 0 && b <= 0xFF);
                        });
                        check(count == kBlockReadSize);
                    }
                }
                check(!kernel.armed);
            }
            set_bus_transport(nullptr);
        }
    }
    check(kernel.open_fds == 0);
    set_syscalls(nullptr);
    set_clock(nullptr);
    return 0;
}
