/*
 * Talks to an I2C adapter through its Linux device file and turns errno values into problems a
 * user can act on. After a successful open, transfers try the I2C_RDWR ioctl first; when the
 * driver refuses it as unsupported, rdwr_ is cleared and later transfers select the address with
 * I2C_SLAVE and use plain reads and writes until the next open. Transfer methods return 0 or an
 * errno value and leave the stored problem alone; transfer_problem explains such a value on
 * request.
 */
#include "platform/hw/i2c_dev.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/hw/node_access.h"
#include "platform/hw/syscalls.h"

namespace {

// Refusals that mean "this driver does not do that", not "the device said no".
bool not_supported(int err) { return err == EOPNOTSUPP || err == EINVAL || err == ENOTTY || err == ENOSYS; }

// I2C_SLAVE, I2C_TIMEOUT and I2C_RETRIES take a number in the argument slot, not the address of
// one.
void* as_arg(unsigned long value) { return reinterpret_cast<void*>(value); }

}  // namespace

// Both "3" and "i2c-3" become /dev/i2c-3 under the default root; anything with a slash is taken as
// a finished path.
std::string i2c_device_path(const std::string& device, const std::string& dev_root) {
    if (device.find('/') != std::string::npos) return device;
    if (device.starts_with("i2c-")) return dev_root + "/" + device;
    return dev_root + "/i2c-" + device;
}

bool names_i2c_device(const std::string& device) {
    if (device.find('/') != std::string::npos) return true;
    // The prefix is optional but digits are not: "4" and "i2c-4" pass, while "i2c-" leaves nothing
    // and fails.
    const std::string_view number = std::string_view(device).substr(device.starts_with("i2c-") ? 4 : 0);
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {
// The adapter's file name alone ("i2c-4"), for the brief forms.
std::string short_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
}  // namespace

// Serves a failed open call and a failed I2C_FUNCS query alike; the query is how a device file of
// another kind ends up at ENOTTY.
BusProblem i2c_open_problem(const std::string& path, int err) {
    const std::string name = short_name(path);
    switch (err) {
        case ENOENT:
            return {path + " does not exist", "load the i2c-dev module (sudo modprobe i2c-dev)", name + " does not exist"};
        case EACCES:
        case EPERM:
        {
            BusProblem problem = permission_problem(path, NodeKind::i2c_adapter);
            problem.brief = name + ": permission denied";
            return problem;
        }
        case ENOTTY:
            return {path + " is not an I2C adapter", "name an adapter's number (iicadj detect lists them)",
                    name + " is not an I2C adapter"};
        case ENXIO:
        case ENODEV:
            return {path + ": the adapter is gone", "plug it in again or load its driver", name + ": the adapter is gone"};
        default:
            return {path + ": " + std::strerror(err), "", name + ": " + std::strerror(err)};
    }
}

// Gives 4 for /dev/i2c-4 and -1 for a file name of another form, such as a symlink with a name of
// its own. The digit limit keeps stoi within int.
int i2c_adapter_number(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (!name.starts_with("i2c-") || !names_i2c_device(name)) return -1;
    const std::string digits = name.substr(4);
    constexpr std::size_t kMaxDigits = 6;
    return digits.size() <= kMaxDigits ? std::stoi(digits) : -1;
}

std::string i2c_address_driver(const std::string& sys_root, int adapter, std::uint8_t address) {
    if (adapter < 0) return "";
    char client[32];
    // Sysfs names a client by decimal bus number and four hex digits of address: adapter 4 and
    // address 0x37 give "4-0037".
    std::snprintf(client, sizeof client, "%d-%04x", adapter, static_cast<unsigned>(address));
    std::error_code ec;
    // A bound client has a driver link whose last component is the driver's name; a failed read of
    // the link counts as no known driver.
    const auto target = std::filesystem::read_symlink(std::filesystem::path(sys_root) / "bus/i2c/devices" / client / "driver", ec);
    return ec ? std::string() : target.filename().string();
}

BusProblem I2cDevice::transfer_problem(int err, std::uint8_t address) const {
    char at[8];
    std::snprintf(at, sizeof at, "0x%02X", static_cast<unsigned>(address));
    const std::string name = short_name(path_);
    switch (err) {
        case ETIMEDOUT:
            return {path_ + ": the adapter timed out (a line held?)", "check the cable and the monitor's power",
                    name + " timed out: a line held?"};
        // EINTR is what a blocking call returns when a signal cuts it short; here it is reported
        // as the call limit having run out.
        case EINTR:
            return {path_ + ": the adapter did not finish within " + std::to_string(i2c_dev::kCallLimitMs / 1000) +
                        " s (a line held?)",
                    "check the cable and the monitor's power", name + " did not finish: a line held?"};
        case ENODEV:
        case ESHUTDOWN:
        case EBADF:
            return {path_ + ": the adapter is gone", "plug it in again or load its driver, then start again",
                    name + ": the adapter is gone"};
        // The kernel refuses I2C_SLAVE with EBUSY while a driver is bound to that address, so the
        // message names the driver if sysfs shows it.
        case EBUSY: {
            const int number = i2c_adapter_number(path_);
            const std::string driver = i2c_address_driver(sys_root_, number, address);
            char client[32];
            std::snprintf(client, sizeof client, "%d-%04x", number, static_cast<unsigned>(address));
            if (driver.empty())
                return {path_ + ": a kernel driver holds the address " + at,
                        "unbind it (see " + sys_root_ + "/bus/i2c/devices/" + client + ")",
                        "a kernel driver holds " + std::string(at) + " on " + name};
            return {path_ + ": the kernel driver " + driver + " holds the address " + at,
                    "unbind it (echo " + std::string(client) + " | sudo tee " + sys_root_ + "/bus/i2c/drivers/" + driver +
                        "/unbind) or unload it (sudo modprobe -r " + driver + ")",
                    "driver " + driver + " holds " + at + " on " + name};
        }
        // Other codes, such as those for a device that did not acknowledge, say nothing against
        // the adapter itself, so the problem stays empty.
        default:
            return {};
    }
}

BusProblem i2c_no_plain_i2c_problem(const std::string& path) {
    return {path + ": the adapter does SMBus only, not plain I2C", "use another adapter",
            short_name(path) + " does SMBus only, not plain I2C"};
}

// Drops the previous device and its error first, then probes the new one. On failure the reason is
// stored and fd_ stays negative, so later transfers return EBADF.
bool I2cDevice::open(const std::string& path) {
    close();
    path_ = path;
    fail({});
    // What an earlier adapter refused says nothing about this one, so both shortcuts are tried
    // afresh.
    rdwr_ = true;
    zero_write_ = true;
    // -1 equals no address, which makes the first plain transfer issue I2C_SLAVE.
    slave_ = -1;
    const int fd = with_alarm(i2c_dev::kCallLimitMs, [&] { return syscalls().open(path.c_str(), O_RDWR | O_CLOEXEC); });
    if (fd < 0) {
        fail(i2c_open_problem(path, errno));
        return false;
    }
    unsigned long funcs = 0;
    if (syscalls().ioctl(fd, I2C_FUNCS, &funcs) != 0) {
        // The problem is built before the close, since close may overwrite errno.
        fail(i2c_open_problem(path, errno));
        syscalls().close(fd);
        return false;
    }
    if ((funcs & I2C_FUNC_I2C) == 0) {
        fail(i2c_no_plain_i2c_problem(path));
        syscalls().close(fd);
        return false;
    }
    // Not every driver takes these; what it does not take it bounds by its own defaults.
    syscalls().ioctl(fd, I2C_TIMEOUT, as_arg(i2c_dev::kTimeout10Ms));
    syscalls().ioctl(fd, I2C_RETRIES, as_arg(i2c_dev::kRetries));
    // The member takes the descriptor only once every check has passed; until then each failing
    // path closes the local fd itself.
    fd_ = fd;
    return true;
}

void I2cDevice::fail(BusProblem problem) {
    problem_ = std::move(problem);
    error_ = problem_.what.empty() ? std::string() : problem_.line();
}

void I2cDevice::close() {
    if (fd_ < 0) return;
    syscalls().close(fd_);
    fd_ = -1;
}

// Sends or receives one message as a complete transaction and returns 0 or errno. The length field
// has 16 bits, so count must not exceed 65535. with_alarm has to preserve errno, which is read
// after it returns.
int I2cDevice::rdwr(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count) {
    i2c_msg msg{};
    msg.addr = address;
    msg.flags = reading ? I2C_M_RD : 0;
    msg.len = static_cast<__u16>(count);
    msg.buf = bytes;
    i2c_rdwr_ioctl_data data{&msg, 1};
    const int rc = with_alarm(i2c_dev::kCallLimitMs, [&] { return syscalls().ioctl(fd_, I2C_RDWR, &data); });
    return rc < 0 ? errno : 0;
}

int I2cDevice::plain(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count) {
    if (slave_ != address) {
        if (syscalls().ioctl(fd_, I2C_SLAVE, as_arg(address)) != 0) return errno;
        // Remembered only after the kernel accepted it, so a refused address is requested again
        // next time.
        slave_ = address;
    }
    const ssize_t n = with_alarm(i2c_dev::kCallLimitMs, [&] {
        return reading ? syscalls().read(fd_, bytes, count) : syscalls().write(fd_, bytes, count);
    });
    if (n < 0) return errno;
    // A short transfer sets no errno, so it is reported as EIO.
    return static_cast<std::size_t>(n) == count ? 0 : EIO;
}

int I2cDevice::transfer(std::uint8_t address, bool reading, std::uint8_t* bytes, std::size_t count) {
    if (fd_ < 0) return EBADF;
    if (rdwr_) {
        const int err = rdwr(address, reading, bytes, count);
        // Success and real bus errors both leave here; only a refusal of the method itself falls
        // through to plain.
        if (!not_supported(err)) return err;
        rdwr_ = false;  // this driver wants I2C_SLAVE and plain reads and writes
    }
    return plain(address, reading, bytes, count);
}

int I2cDevice::write(std::uint8_t address, const std::uint8_t* bytes, std::size_t count) {
    // The kernel does not write into a message it sends; the buffer is only typed for both ways.
    return transfer(address, false, const_cast<std::uint8_t*>(bytes), count);
}

int I2cDevice::read(std::uint8_t address, std::uint8_t* bytes, std::size_t count) {
    return transfer(address, true, bytes, count);
}

// With I2C_RDWR the messages go out as one transaction, joined by repeated starts. The fallback
// sends each as a transaction of its own, with a stop in between, and ends at the first error.
int I2cDevice::transfer_all(std::span<const I2cMessage> messages) {
    if (fd_ < 0) return EBADF;
    if (rdwr_) {
        std::vector<i2c_msg> msgs;
        for (const I2cMessage& m : messages) {
            i2c_msg msg{};
            msg.addr = m.address;
            msg.flags = m.reading ? I2C_M_RD : 0;
            msg.len = static_cast<__u16>(m.count);
            msg.buf = m.bytes;
            msgs.push_back(msg);
        }
        i2c_rdwr_ioctl_data data{msgs.data(), static_cast<__u32>(msgs.size())};
        const int rc = with_alarm(i2c_dev::kCallLimitMs, [&] { return syscalls().ioctl(fd_, I2C_RDWR, &data); });
        const int err = rc < 0 ? errno : 0;
        if (!not_supported(err)) return err;
        rdwr_ = false;
    }
    for (const I2cMessage& m : messages)
        if (const int err = plain(m.address, m.reading, m.bytes, m.count); err != 0) return err;
    return 0;
}

// Returns 0 when a device answers at the address. The first choice is a write of no bytes, which
// puts just the address on the bus. A refusal clears zero_write_ but not rdwr_, so normal
// transfers keep using I2C_RDWR.
int I2cDevice::probe(std::uint8_t address) {
    if (fd_ < 0) return EBADF;
    if (zero_write_ && rdwr_) {
        const int err = rdwr(address, false, nullptr, 0);
        if (!not_supported(err)) return err;
        zero_write_ = false;  // the adapter cannot send an address alone; read one byte instead
    }
    std::uint8_t byte = 0;
    return read(address, &byte, 1);
}
