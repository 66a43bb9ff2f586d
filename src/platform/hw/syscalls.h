#pragma once
// The system calls the program makes on device files (ppdev, i2c-dev), behind one seam so
// tests can put a fake kernel in their place. Each call behaves as its Linux namesake: -1
// and errno on failure. The alarm bounds a call that may sleep: while it is armed, a call
// that blocks is interrupted after the given time and fails with EINTR.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// One entry of the group database: its name and the users listed in it.
struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
};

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

    // What a refused open is explained with: the node's owner, group and mode, the user and
    // group databases, and the groups this process runs with. A fake that does not give them
    // knows no such file, user or group.
    virtual int stat(const char* path, struct stat* st) {
        (void)path;
        (void)st;
        return fail_unknown();
    }
    virtual bool user_name(uid_t uid, std::string& name) {
        (void)uid;
        (void)name;
        return false;
    }
    virtual bool group_by_id(gid_t gid, GroupEntry& entry) {
        (void)gid;
        (void)entry;
        return false;
    }
    virtual bool group_by_name(const char* name, GroupEntry& entry) {
        (void)name;
        (void)entry;
        return false;
    }
    // The effective group and the supplementary groups; the login name of the effective user.
    virtual std::vector<gid_t> process_groups() { return {}; }
    virtual std::string login_name() { return {}; }

private:
    static int fail_unknown();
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
