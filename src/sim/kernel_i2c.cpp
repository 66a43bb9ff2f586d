#include "sim/kernel_i2c.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hw/port_registers.h"

namespace {

constexpr std::size_t kMaxMessage = 8192;  // the kernel's bound on one i2c-dev message
constexpr unsigned long kFuncs = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;

// A plain bit-level master on the two open-drain lines, the way a kernel bit-banging
// driver clocks a message: half a bit period between edges, a held clock waited for.
class BitMaster {
public:
    BitMaster(PortRegisters& port, int stretch_limit) : port_(port), stretch_limit_(stretch_limit) {}

    // Start condition and address byte; true when the address was acknowledged.
    bool start(std::uint8_t address_byte, bool& clock_ok) {
        lines(true, true);
        half();
        lines(true, false);  // SDA falls while SCL is high
        half();
        lines(false, false);
        return send(address_byte, clock_ok);
    }

    // One byte; true when the receiver acknowledged. clock_ok goes false when the slave
    // held SCL low past the bound.
    bool send(std::uint8_t byte, bool& clock_ok) {
        for (int mask = 0x80; mask != 0; mask >>= 1) {
            lines(false, (byte & mask) != 0);
            half();
            clock_ok = clock_ok && clock_high();
            half();
            lines(false, sda_);
        }
        lines(false, true);  // the receiver's turn
        half();
        clock_ok = clock_ok && clock_high();
        const bool ack = !sda_high();
        half();
        lines(false, true);
        return ack;
    }

    std::uint8_t receive(bool ack, bool& clock_ok) {
        std::uint8_t byte = 0;
        lines(false, true);
        for (int mask = 0x80; mask != 0; mask >>= 1) {
            half();
            clock_ok = clock_ok && clock_high();
            if (sda_high()) byte = static_cast<std::uint8_t>(byte | mask);
            half();
            lines(false, true);
        }
        lines(false, !ack);
        half();
        clock_ok = clock_ok && clock_high();
        half();
        lines(false, true);
        return byte;
    }

    void stop() {
        lines(false, false);
        half();
        lines(true, false);
        half();
        lines(true, true);  // SDA rises while SCL is high
        half();
    }

private:
    // true releases a line, false pulls it low.
    void lines(bool scl, bool sda) {
        sda_ = sda;
        std::uint8_t pulls = 0;
        if (!scl) pulls |= lpt::kSclPull;
        if (!sda) pulls |= lpt::kSdaPull;
        port_.write_data(pulls);
    }
    // Releases SCL and waits for it to rise.
    bool clock_high() {
        lines(true, sda_);
        for (int reads = 0; reads < stretch_limit_; ++reads)
            if ((port_.read_status() & lpt::kStatusSclLow) == 0) return true;
        return false;
    }
    bool sda_high() { return (port_.read_status() & lpt::kStatusSdaLow) == 0; }
    void half() {
        for (int i = 0; i < kHalfUnits; ++i) port_.delay_unit();
    }

    static constexpr int kHalfUnits = 5;
    PortRegisters& port_;
    int stretch_limit_;
    bool sda_ = true;
};

}  // namespace

SimAdapter& SimI2cKernel::add(SimAdapter adapter) {
    adapters_.push_back(std::make_unique<SimAdapter>(std::move(adapter)));
    return *adapters_.back();
}

SimI2cKernel::Open* SimI2cKernel::find(int fd) {
    auto it = fds_.find(fd);
    return it == fds_.end() ? nullptr : &it->second;
}

int SimI2cKernel::open(const char* path, int flags) {
    for (auto& a : adapters_) {
        if (a->path != path) continue;
        if (a->gone) {
            errno = ENODEV;  // the device file of an adapter that went away
            return -1;
        }
        if (a->open_errno != 0) {
            errno = a->open_errno;
            return -1;
        }
        const int fd = next_fd_++;
        fds_[fd] = Open{a.get(), -1};
        ++log_.open_fds;
        return fd;
    }
    return ::open(path, flags);
}

int SimI2cKernel::close(int fd) {
    if (fds_.erase(fd) == 0) return ::close(fd);
    --log_.open_fds;
    return 0;
}

int SimI2cKernel::transfer(SimAdapter& a, std::uint8_t address, bool reading, std::uint8_t* buf, std::size_t len) {
    i2c_msg msg{};
    msg.addr = address;
    msg.flags = reading ? I2C_M_RD : 0;
    msg.len = static_cast<__u16>(len);
    msg.buf = buf;
    return transfer(a, std::span<i2c_msg>(&msg, 1));
}

// The messages of one transfer, a repeated start between them and one stop at the end, as
// the kernel's bit-banging drivers send an I2C_RDWR.
int SimI2cKernel::transfer(SimAdapter& a, std::span<i2c_msg> messages) {
    // An unplugged adapter's files stay open, but every transfer on them fails with ENODEV.
    if (a.gone_after == 0) a.gone = true;
    if (a.gone_after > 0) --a.gone_after;
    if (a.gone) return ENODEV;
    for (const i2c_msg& m : messages) {
        if (m.len > kMaxMessage) return EINVAL;
        if (m.len == 0 && !a.zero_length) return EOPNOTSUPP;
    }
    if (a.hangs) {
        // The driver sleeps until something wakes it; only the alarm does.
        if (alarm_armed_) {
            ++log_.interrupted;
        } else {
            ++log_.unbounded_waits;
        }
        return EINTR;
    }
    if (a.times_out) return ETIMEDOUT;
    // Some display cores' adapters complete an address-only message without looking for an
    // acknowledge.
    if (messages.size() == 1 && messages[0].len == 0 && (messages[0].flags & I2C_M_RD) == 0 &&
        a.zero_length_done_everywhere)
        return 0;
    if (std::all_of(messages.begin(), messages.end(), [&](const i2c_msg& m) { return m.addr == a.other_device; })) {
        for (i2c_msg& m : messages) {
            if ((m.flags & I2C_M_RD) == 0) continue;
            if (a.other_read_errno != 0) return a.other_read_errno;
            std::fill_n(m.buf, m.len, a.other_reads);
        }
        return 0;
    }
    PortRegisters* lines = a.on_port_backend ? port_backend() : a.bus;
    if (lines == nullptr) return ENXIO;  // nothing on the lines acknowledges
    BitMaster master(*lines, a.stretch_limit_reads);
    bool clock_ok = true;
    int err = 0;
    for (i2c_msg& m : messages) {
        const bool reading = (m.flags & I2C_M_RD) != 0;
        const auto address_byte = static_cast<std::uint8_t>((m.addr << 1) | (reading ? 1 : 0));
        if (!master.start(address_byte, clock_ok)) {
            err = ENXIO;
        } else if (reading) {
            for (std::size_t i = 0; i < m.len; ++i) m.buf[i] = master.receive(i + 1 < m.len, clock_ok);
        } else {
            for (std::size_t i = 0; i < m.len && err == 0; ++i)
                if (!master.send(m.buf[i], clock_ok)) err = EREMOTEIO;
        }
        if (err != 0) break;
    }
    master.stop();
    if (!clock_ok) return ETIMEDOUT;
    return err;
}

int SimI2cKernel::ioctl(int fd, unsigned long request, void* arg) {
    Open* o = find(fd);
    if (o == nullptr) return ::ioctl(fd, request, arg);
    SimAdapter& a = *o->adapter;
    auto fail = [](int err) {
        errno = err;
        return -1;
    };
    if (!a.is_adapter) return fail(ENOTTY);
    if (a.gone) return fail(ENODEV);
    const auto value = reinterpret_cast<unsigned long>(arg);
    switch (request) {
        case I2C_FUNCS:
            *static_cast<unsigned long*>(arg) = a.plain_i2c ? kFuncs : (kFuncs & ~static_cast<unsigned long>(I2C_FUNC_I2C));
            return 0;
        case I2C_TIMEOUT:
            log_.timeout_10ms = static_cast<long>(value);
            return 0;
        case I2C_RETRIES:
            log_.retries = static_cast<long>(value);
            return 0;
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
            if (value > 0x7F) return fail(EINVAL);
            // The address of a device a kernel driver has bound is refused, unless forced.
            if (request == I2C_SLAVE && static_cast<int>(value) == a.driver_address) return fail(EBUSY);
            o->slave = static_cast<int>(value);
            return 0;
        case I2C_RDWR: {
            ++log_.rdwr_calls;
            if (!a.rdwr || !a.plain_i2c) return fail(EOPNOTSUPP);
            auto* data = static_cast<i2c_rdwr_ioctl_data*>(arg);
            if (data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) return fail(EINVAL);
            if (int err = transfer(a, std::span<i2c_msg>(data->msgs, data->nmsgs))) return fail(err);
            return static_cast<int>(data->nmsgs);
        }
        default:
            return fail(ENOTTY);
    }
}

ssize_t SimI2cKernel::read(int fd, void* buf, std::size_t count) {
    Open* o = find(fd);
    if (o == nullptr) return ::read(fd, buf, count);
    ++log_.plain_reads;
    if (o->slave < 0) {
        errno = EINVAL;
        return -1;
    }
    if (int err = transfer(*o->adapter, static_cast<std::uint8_t>(o->slave), true, static_cast<std::uint8_t*>(buf), count)) {
        errno = err;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

ssize_t SimI2cKernel::write(int fd, const void* buf, std::size_t count) {
    Open* o = find(fd);
    if (o == nullptr) return ::write(fd, buf, count);
    ++log_.plain_writes;
    if (o->slave < 0) {
        errno = EINVAL;
        return -1;
    }
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(buf), static_cast<const std::uint8_t*>(buf) + count);
    if (int err = transfer(*o->adapter, static_cast<std::uint8_t>(o->slave), false, copy.data(), count)) {
        errno = err;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

void SimI2cKernel::arm_alarm(unsigned) { alarm_armed_ = true; }
void SimI2cKernel::disarm_alarm() { alarm_armed_ = false; }
