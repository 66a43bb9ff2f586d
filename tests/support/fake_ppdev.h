#pragma once
// /dev/parport0 as ppdev has it, at the system-call seam: PPCLAIM sleeps while another
// program holds the port and returns EINTR when a signal (the alarm) wakes it; a device file
// that is no printer port refuses PPCLAIM with ENOTTY.
#include <sys/ioctl.h>
#include <linux/ppdev.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/hw/syscalls.h"

class FakePpdev final : public Syscalls {
public:
    std::string path = "/dev/parport0";
    int open_errno = 0;
    bool held = false;
    bool not_a_port = false;
    bool claimed = false;
    bool alarm = false;
    int unbounded_waits = 0;
    std::vector<unsigned char> data_writes;
    unsigned char status = 0x00;
    int open_fds = 0;

    int open(const char* p, int) override {
        if (path != p) return fail(ENOENT);
        if (open_errno != 0) return fail(open_errno);
        ++open_fds;
        return kFd;
    }
    int close(int) override {
        --open_fds;
        return 0;
    }
    int ioctl(int, unsigned long request, void* arg) override {
        switch (request) {
            case PPCLAIM:
                if (not_a_port) return fail(ENOTTY);
                if (held) {
                    if (!alarm) ++unbounded_waits;  // would sleep for ever
                    return fail(EINTR);
                }
                claimed = true;
                return 0;
            case PPRELEASE:
                claimed = false;
                return 0;
            case PPWDATA:
                if (!claimed) return fail(EINVAL);
                data_writes.push_back(*static_cast<unsigned char*>(arg));
                return 0;
            case PPRSTATUS:
                if (!claimed) return fail(EINVAL);
                *static_cast<unsigned char*>(arg) = status;
                return 0;
            default:
                return fail(ENOTTY);
        }
    }
    ssize_t read(int, void*, std::size_t) override { return fail(EINVAL); }
    ssize_t write(int, const void*, std::size_t) override { return fail(EINVAL); }
    void arm_alarm(unsigned) override { alarm = true; }
    void disarm_alarm() override { alarm = false; }

private:
    static constexpr int kFd = 700;
    static int fail(int err) {
        errno = err;
        return -1;
    }
};
