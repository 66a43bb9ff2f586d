/*
 * Drives a printer port through Linux ppdev and turns a failed open or claim into a message with
 * its remedy. The constructor opens the device, claims it and registers an exit hook; after that
 * each register access is one ioctl. The methods share fd_: once it is -1, after a failure or
 * release(), register calls do no I/O. The destructor and the exit hook both end in release().
 */
#include "platform/hw/ppdev.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <sys/ioctl.h>
#include <linux/ppdev.h>

#include <cerrno>
#include <filesystem>
#include <cstring>

#include "platform/os/exit.h"
#include "platform/hw/node_access.h"
#include "platform/hw/syscalls.h"

namespace {
PpdevPort* g_open_port = nullptr;  // the port the exit hook releases

void release_at_exit() {
    if (g_open_port != nullptr) g_open_port->release();
}
}  // namespace

// The short form uses only the file name: ENOENT on /dev/parport0 gives "parport0 does not exist"
// there, and the full path in the main text.
BusProblem ppdev_problem(const std::string& path, int err, bool claiming) {
    const std::string name = std::filesystem::path(path).filename().string();  // "parport0"
    switch (err) {
        case ENOENT:
            return {path + " does not exist", "load the printer-port modules (sudo modprobe -a parport_pc ppdev)",
                    name + " does not exist"};
        case EACCES:
        case EPERM:
        {
            BusProblem problem = permission_problem(path, NodeKind::printer_port);
            problem.brief = name + ": permission denied";
            return problem;
        }
        case ENXIO:
        case ENODEV:
            return {path + ": no printer port behind it", "no port hardware, or load its driver (sudo modprobe parport_pc)",
                    name + ": no printer port behind it"};
        case ENOTTY:
            return {path + " is not a printer port", "name a /dev/parportN (iicadj detect lists them)",
                    name + " is not a printer port"};
        case EINTR:
            if (claiming)
                return {path + " is held by another program",
                        "free the port (a print job, the i2c-parport driver, another iicadj) and start again",
                        name + " is held by another program"};
            break;
        default:
            break;
    }
    return {path + (claiming ? ": cannot claim the port: " : ": ") + std::strerror(err), "",
            name + (claiming ? ": cannot claim: " : ": ") + std::strerror(err)};
}

std::string ppdev_error(const std::string& path, int err, bool claiming) {
    return ppdev_problem(path, err, claiming).line();
}

PpdevPort::PpdevPort(const std::string& path, unsigned delay_ns) : path_(path), wait_(delay_ns) {
    // The real disarm_alarm() restores errno, so the value read below is still the one open() set.
    fd_ = with_alarm(kCallLimitMs, [&] { return syscalls().open(path.c_str(), O_RDWR | O_CLOEXEC); });
    if (fd_ < 0) {
        problem_ = ppdev_problem(path, errno, false);
        error_ = problem_.line();
        return;
    }
    // PPCLAIM sleeps for as long as another user holds the port; the alarm ends that sleep.
    if (with_alarm(kClaimLimitMs, [&] { return syscalls().ioctl(fd_, PPCLAIM, nullptr); }) != 0) {
        problem_ = ppdev_problem(path, errno, true);
        error_ = problem_.line();
        syscalls().close(fd_);
        fd_ = -1;
        return;
    }
    // Set only once PPCLAIM has succeeded, so release() sends no port ioctls for a port it does
    // not hold.
    claimed_ = true;
    g_open_port = this;
    at_program_exit(release_at_exit);
}

PpdevPort::~PpdevPort() {
    release();
    // Without this the exit hook would call into a destroyed object; the test leaves a port opened
    // later registered.
    if (g_open_port == this) g_open_port = nullptr;
}

// The idle byte goes out before PPRELEASE, since ppdev allows register access only to the claim's
// holder. With fd_ at -1 a second call returns at once, so the destructor may follow the exit
// hook.
void PpdevPort::release() {
    if (fd_ < 0) return;
    if (claimed_) {
        // Leave both lines released for the monitor.
        unsigned char idle = 0;
        syscalls().ioctl(fd_, PPWDATA, &idle);
        syscalls().ioctl(fd_, PPRELEASE, nullptr);
        claimed_ = false;
    }
    syscalls().close(fd_);
    fd_ = -1;
}

void PpdevPort::write_data(std::uint8_t value) {
    if (fd_ < 0) return;
    unsigned char v = value;
    syscalls().ioctl(fd_, PPWDATA, &v);
}

std::uint8_t PpdevPort::read_status() {
    if (fd_ < 0) return PARPORT_STATUS_SELECT;  // reads as a missing port
    unsigned char v = 0;
    syscalls().ioctl(fd_, PPRSTATUS, &v);
    return v;
}
