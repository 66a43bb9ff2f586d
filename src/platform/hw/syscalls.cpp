/*
 * Passes device calls to the kernel, or to a replacement when one has been set. A one-shot timer
 * bounds calls that may sleep: arming installs a handler and starts the timer, disarming stops it
 * and puts the former handler back.
 */
#include "platform/hw/syscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The alarm's handler does nothing: its only work is to make the sleeping call return EINTR.
void on_alarm(int) {}

class RealSyscalls final : public Syscalls {
public:
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
    ssize_t read(int fd, void* buf, std::size_t count) override { return ::read(fd, buf, count); }
    ssize_t write(int fd, const void* buf, std::size_t count) override { return ::write(fd, buf, count); }

    void arm_alarm(unsigned ms) override {
        struct sigaction action {};
        action.sa_handler = on_alarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the blocked call must come back
        ::sigaction(SIGALRM, &action, &saved_);
        // The zeroed interval makes the timer fire once only.
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        // The remainder goes into microseconds: 2500 ms becomes 2 s and 500,000 us.
        timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }

    void disarm_alarm() override {
        // The caller reads errno after disarming, so the bounded call's value must survive the
        // calls made here.
        const int saved_errno = errno;
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &saved_, nullptr);
        errno = saved_errno;
    }

private:
    // The handler found when arming. There is one slot, so each arm needs its disarm before the
    // next.
    struct sigaction saved_ {};
};

RealSyscalls g_real;
Syscalls* g_calls = nullptr;

}  // namespace

void set_syscalls(Syscalls* calls) { g_calls = calls; }
// The replacement is looked up on every call, so a change takes effect at once.
Syscalls& syscalls() { return g_calls != nullptr ? *g_calls : g_real; }
