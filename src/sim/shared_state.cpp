#include "sim/shared_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/os/atomic_file.h"
#include "sim/monitor_state.h"

namespace {
constexpr std::chrono::milliseconds kLockRetry{1};
}  // namespace

SharedMonitorState::SharedMonitorState(std::string path, std::string name, SimMonitor& monitor)
    : path_(std::move(path)), name_(std::move(name)), monitor_(monitor) {}

bool SharedMonitorState::start(std::string& error) {
    if (!lock(LOCK_EX)) {
        error = sync_error_;
        return false;
    }
    take_in_current();
    if (!sync_error_.empty()) {
        error = sync_error_;
        unlock();
        return false;
    }
    save();
    if (!saved_ && created_) ::unlink(path_.c_str());  // the empty file the lock made
    unlock();
    if (!saved_) {
        error = "cannot save monitor state " + name_ + ": " + save_error_;
        return false;
    }
    monitor_.set_on_change([this] { save(); });
    monitor_.set_memory_sync([this](MemoryAccess access) { on_access(access); });
    return true;
}

void SharedMonitorState::save_again() {
    const bool held = lock(LOCK_EX);
    save();
    if (held) unlock();
}

void SharedMonitorState::on_access(MemoryAccess access) {
    switch (access) {
        case MemoryAccess::Read:
            if (lock(LOCK_SH)) {
                take_in_current();
                unlock();
            }
            break;
        case MemoryAccess::BeginChange:
            // Without the lock the change is still made, to the contents last seen.
            if (lock(LOCK_EX)) take_in_current();
            break;
        case MemoryAccess::EndChange:
            unlock();
            break;
    }
}

// Locks the file the path leads to now. A file created here (the first run, or a file
// someone removed) is empty until the first save, which reads as a fresh monitor.
bool SharedMonitorState::lock(int operation) {
    const auto deadline = std::chrono::steady_clock::now() + kStateLockWait;
    for (;;) {
        locked_.emplace(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (locked_->get() < 0 && errno == ENOENT) {
            locked_.emplace(::open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode()));
            if (locked_->get() >= 0) created_ = true;
            else if (errno == EEXIST) continue;  // another process made it first
        }
        const int fd = locked_->get();
        if (fd < 0) {
            sync_error_ = name_ + ": " + std::strerror(errno);
            unlock();
            return false;
        }
        int err = 0;
        while (::flock(fd, operation | LOCK_NB) != 0) {
            err = errno;
            if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(kLockRetry);
            err = 0;
        }
        if (err != 0) {
            sync_error_ = name_ + ": " +
                          (err == EWOULDBLOCK ? "held locked by another process for " +
                                                      std::to_string(kStateLockWait.count()) + " ms"
                                                : std::string(std::strerror(err)));
            unlock();
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return true;
        // Another process saved while this one waited: lock the file that is there now.
    }
}

// Always read under the lock: a file's identity (inode, size, time) cannot tell two saves
// apart, as a freed inode is used again and the file's time moves in coarse ticks.
void SharedMonitorState::take_in_current() {
    if (!locked_) return;
    std::string text, error;
    if (!read_monitor_state_text(locked_->get(), name_, text, error) ||
        !parse_monitor_state(text, name_, monitor_, error))
        sync_error_ = error;
}

void SharedMonitorState::save() {
    save_error_.clear();
    saved_ = save_monitor_state(path_, monitor_, &save_error_);
}
