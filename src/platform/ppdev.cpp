/*
 * Drives a parallel port through a ppdev device: the constructor opens and claims it, and later
 * reads and writes are ioctls on that descriptor. A failed open or claim leaves fd_ at -1 and the
 * reason in error_, so writes then do nothing. One exit hook releases the port claimed last.
 */
#include "platform/ppdev.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exit.h"

namespace {
PpdevPort* g_open_port = nullptr;  // the port the exit hook releases

void release_at_exit() {
    if (g_open_port != nullptr) g_open_port->release();
}
}  // namespace

PpdevPort::PpdevPort(const std::string& path, unsigned delay_ns) : wait_(delay_ns) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    if (::ioctl(fd_, PPCLAIM) != 0) {
        // Built before close(), which may overwrite errno.
        error_ = path + ": cannot claim the port: " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    claimed_ = true;
    static bool hook_registered = false;
    g_open_port = this;
    if (!hook_registered) {
        at_program_exit(release_at_exit);
        hook_registered = true;
    }
}

PpdevPort::~PpdevPort() {
    release();
    // A later port may hold the slot by now.
    if (g_open_port == this) g_open_port = nullptr;
}

void PpdevPort::release() {
    // The exit hook and the destructor can both get here; the second call finds -1.
    if (fd_ < 0) return;
    if (claimed_) {
        // Leave both lines released for the monitor.
        unsigned char idle = 0;
        ::ioctl(fd_, PPWDATA, &idle);
        ::ioctl(fd_, PPRELEASE);
        claimed_ = false;
    }
    ::close(fd_);
    fd_ = -1;
}

void PpdevPort::write_data(std::uint8_t value) {
    if (fd_ < 0) return;
    unsigned char v = value;
    ::ioctl(fd_, PPWDATA, &v);
}

std::uint8_t PpdevPort::read_status() {
    if (fd_ < 0) return PARPORT_STATUS_SELECT;  // reads as a missing port
    unsigned char v = 0;
    ::ioctl(fd_, PPRSTATUS, &v);
    return v;
}
