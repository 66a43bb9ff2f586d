/*
 * Carries out the system calls behind the Syscalls interface and selects the implementation in
 * use: the one given to set_syscalls(), or the real kernel when that is null. Calls on device
 * files are forwarded as they are. The user and group lookups copy their results out of the C
 * library, and the alarm pair runs a timer that interrupts a sleeping call.
 */
#include "platform/hw/syscalls.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

    int stat(const char* path, struct stat* st) override { return ::stat(path, st); }

    bool user_name(uid_t uid, std::string& name) override {
        if (const passwd* pw = ::getpwuid(uid)) {
            name = pw->pw_name;
            return true;
        }
        return false;
    }
    bool group_by_id(gid_t gid, GroupEntry& entry) override { return take_group(::getgrgid(gid), entry); }
    bool group_by_name(const char* name, GroupEntry& entry) override { return take_group(::getgrnam(name), entry); }

    std::vector<gid_t> process_groups() override {
        // The first getgroups() only asks for the count. The effective group is added because the
        // system's list may omit it, so it can appear twice.
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
        groups.resize(static_cast<std::size_t>(std::max(0, n)));
        groups.push_back(::getegid());
        return groups;
    }
    std::string login_name() override {
        std::string name;
        return user_name(::geteuid(), name) ? name : std::string();
    }

    // ms is split into seconds and microseconds: 2500 gives 2 s and 500000 us. The timer fires
    // once, and saved_ holds one earlier handler, so disarm before arming again.
    void arm_alarm(unsigned ms) override {
        struct sigaction action {};
        action.sa_handler = on_alarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the blocked call must come back
        ::sigaction(SIGALRM, &action, &saved_);
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }

    // The timer stops before the old handler returns, or a late SIGALRM could meet the default
    // action and end the program. errno is kept because callers read it after disarming.
    void disarm_alarm() override {
        const int saved_errno = errno;
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &saved_, nullptr);
        errno = saved_errno;
    }

private:
    // Copied because getgrgid() and getgrnam() may overwrite their storage on the next call.
    static bool take_group(const group* gr, GroupEntry& entry) {
        if (gr == nullptr) return false;
        entry.name = gr->gr_name;
        entry.members.clear();
        for (char** m = gr->gr_mem; m != nullptr && *m != nullptr; ++m) entry.members.emplace_back(*m);
        return true;
    }

    struct sigaction saved_ {};
};

RealSyscalls g_real;
Syscalls* g_calls = nullptr;

}  // namespace

// With ENOENT the default stat() looks like a missing file.
int Syscalls::fail_unknown() {
    errno = ENOENT;
    return -1;
}

void set_syscalls(Syscalls* calls) { g_calls = calls; }
Syscalls& syscalls() { return g_calls != nullptr ? *g_calls : g_real; }
