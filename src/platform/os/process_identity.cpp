#include "platform/os/process_identity.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr int kStartTimeField = 22;  // of /proc/PID/stat, counted from 1

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string boot_id() { return first_line(kBootIdFile); }

// The start time from /proc/PID/stat: the fields after the command name in parentheses
// (which may hold spaces and parentheses of its own, so the last ')' ends it).
std::string start_time_of(std::int64_t pid) {
    const std::string stat = first_line("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= kStartTimeField; ++i)
        if (!(rest >> field)) return "";
    return field;
}

bool pid_exists(std::int64_t pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

ProcessIdentity this_process() {
    ProcessIdentity me = process_of(::getpid());
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) me.host = host;
    return me;
}

ProcessIdentity process_of(std::int64_t pid) {
    ProcessIdentity who;
    who.boot = boot_id();
    who.pid = pid;
    if (pid_exists(pid)) who.start = start_time_of(pid);
    return who;
}

ProcessLife process_life(const ProcessIdentity& who) {
    if (who.boot.empty() || who.boot != boot_id()) return ProcessLife::OtherBoot;
    if (!pid_exists(who.pid)) return ProcessLife::Gone;
    // A process with the same id that started at another time is another process.
    if (!who.start.empty()) {
        const std::string now = start_time_of(who.pid);
        if (!now.empty() && now != who.start) return ProcessLife::Gone;
    }
    return ProcessLife::Running;
}
