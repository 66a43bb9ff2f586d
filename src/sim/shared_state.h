#pragma once
// One simulated monitor shared by every process that runs on the same state file, as two
// programs on one bus see one monitor. Every change of the monitor's memory is made to the
// file's current contents under an exclusive flock and saved before the lock is let go; a read
// transfer first takes in what another process saved. The lock is held on the file itself:
// a save renames a new file over it, so a process that waited on the old file sees that the
// name now leads elsewhere and locks the new one.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/os/unique_fd.h"
#include "sim/monitor.h"

// How long a change waits for another process's lock before it goes ahead without it (a
// process stopped with Ctrl-Z while it held the lock must not stop this one for ever).
inline constexpr std::chrono::milliseconds kStateLockWait{10000};

class SharedMonitorState {
public:
    // `path` is the file prepare_monitor_state() returned; `name` as the technician gave it.
    SharedMonitorState(std::string path, std::string name, SimMonitor& monitor);
    SharedMonitorState(const SharedMonitorState&) = delete;
    SharedMonitorState& operator=(const SharedMonitorState&) = delete;

    // Loads the file and saves it once, so it is there whatever ends the run; then hooks the
    // monitor so its changes and reads go through the file. False with the reason on failure.
    bool start(std::string& error);

    // The last save's outcome: false when the file does not hold this process's last change.
    bool saved() const { return saved_; }
    const std::string& save_error() const { return save_error_; }
    // Saves the monitor as this process holds it (a save that failed, tried once more).
    void save_again();
    // Why the file could not be taken in or locked, if that ever happened ("" if never).
    const std::string& sync_error() const { return sync_error_; }

private:
    void on_access(MemoryAccess access);
    bool lock(int operation);
    void unlock() { locked_.reset(); }
    void take_in_current();
    void save();

    std::string path_;
    std::string name_;
    SimMonitor& monitor_;
    std::optional<UniqueFd> locked_;  // the file under the lock, while one is held
    bool saved_ = false;
    bool created_ = false;  // the lock made the file: a first save that fails removes it
    std::string save_error_;
    std::string sync_error_;
};
