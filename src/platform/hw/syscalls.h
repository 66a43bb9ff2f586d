#pragma once
// The system calls the program makes on device files (ppdev, i2c-dev), behind one seam so
// tests can put a fake kernel in their place. Each call behaves as its Linux namesake: -1
// and errno on failure. The alarm bounds a call that may sleep: while it is armed, a call
// that blocks is interrupted after the given time and fails with EINTR.
#include <sys/types.h>

#include <cstddef>

class Syscalls {
public:
    virtual ~Syscalls() = default;
    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual ssize_t read(int fd, void* buf, std::size_t count) = 0;
    virtual ssize_t write(int fd, const void* buf, std::size_t count) = 0;
    virtual void arm_alarm(unsigned ms) = 0;
    virtual void disarm_alarm() = 0;
};

// The calls in use; nullptr puts back the real kernel.
void set_syscalls(Syscalls* calls);
Syscalls& syscalls();

// A call that may sleep, bounded by the alarm: arms it, runs call, disarms it.
template <typename Call>
auto with_alarm(unsigned ms, Call&& call) {
    syscalls().arm_alarm(ms);
    auto result = call();
    syscalls().disarm_alarm();
    return result;
}
