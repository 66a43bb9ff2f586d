#include "platform/hw/node_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/hw/syscalls.h"

namespace {

constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
constexpr std::size_t kUdevRecordLimit = 16384;  // a device's record is a few hundred bytes

struct KindText {
    const char* group;  // the group such nodes conventionally belong to
    const char* match;  // the udev match of such nodes
    const char* rules;  // a rules file for them
};

KindText text_of(NodeKind kind) {
    if (kind == NodeKind::printer_port) return {"lp", "KERNEL==\"parport[0-9]*\"", "/etc/udev/rules.d/45-parport.rules"};
    return {"i2c", "KERNEL==\"i2c-[0-9]*\", SUBSYSTEM==\"i2c-dev\"", "/etc/udev/rules.d/45-i2c.rules"};
}

// The device's record in udev's database, read through the seam; empty when there is none.
std::string udev_record(const struct stat& st) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/c%u:%u", kUdevDataDir, ::major(st.st_rdev), ::minor(st.st_rdev));
    Syscalls& sys = syscalls();
    const int fd = sys.open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    std::array<char, 1024> buf{};
    while (text.size() < kUdevRecordLimit) {
        const ssize_t n = sys.read(fd, buf.data(), buf.size());
        if (n <= 0) break;
        text.append(buf.data(), static_cast<std::size_t>(n));
    }
    sys.close(fd);
    return text;
}

// The seat rule tags the node "uaccess": logind then lets the user of the seat's active
// session open it.
bool seat_tagged(const struct stat& st) {
    const std::string record = udev_record(st);
    std::string_view rest = record;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        if (line == "G:uaccess" || line == "Q:uaccess") return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

std::string join_group(const std::string& group) {
    return "join the group " + group + " (sudo usermod -aG " + group + " $USER, then log in again)";
}

// What a user who may open nodes of this group should do: join it, or log in again when
// the group lists them already but this login began before.
std::string group_remedy(const GroupEntry& group, gid_t gid) {
    Syscalls& sys = syscalls();
    const std::string user = sys.login_name();
    const auto groups = sys.process_groups();
    const bool listed = !user.empty() && std::find(group.members.begin(), group.members.end(), user) != group.members.end();
    const bool held = std::find(groups.begin(), groups.end(), gid) != groups.end();
    if (listed && !held) return "you joined the group " + group.name + " after this login began: log in again";
    return join_group(group.name);
}

std::string mode_text(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

}  // namespace

BusProblem permission_problem(const std::string& path, NodeKind kind) {
    const KindText k = text_of(kind);
    const std::string what = path + ": permission denied";
    Syscalls& sys = syscalls();
    struct stat st {};
    if (sys.stat(path.c_str(), &st) != 0) return {what, join_group(k.group)};

    GroupEntry group;
    const bool group_known = sys.group_by_id(st.st_gid, group);
    // root's group is no group to join.
    const bool group_may_open = group_known && st.st_gid != 0 && (st.st_mode & kGroupReadWrite) == kGroupReadWrite;
    if (S_ISCHR(st.st_mode) && seat_tagged(st)) {
        std::string remedy =
            "the seat rule gives it to the user at this machine's own screen and keyboard, and this login is not "
            "that seat (an ssh login never is): run iicadj there";
        if (group_may_open) remedy += ", or " + group_remedy(group, st.st_gid);
        return {what, remedy};
    }
    if (group_may_open) return {what, group_remedy(group, st.st_gid)};

    std::string owner, group_name = group_known ? group.name : std::to_string(st.st_gid);
    if (!sys.user_name(st.st_uid, owner)) owner = std::to_string(st.st_uid);
    GroupEntry conventional;
    const bool conventional_exists = sys.group_by_name(k.group, conventional);
    std::string remedy = "it belongs to " + owner + ":" + group_name + ", mode " + mode_text(st.st_mode) +
                         ", which lets no group open it: add the udev rule '" + k.match + ", GROUP=\"" + k.group +
                         "\", MODE=\"0660\"' to " + k.rules + ", ";
    if (!conventional_exists) remedy += std::string("make the group (sudo groupadd --system ") + k.group + "), ";
    remedy += "run sudo udevadm control --reload-rules and sudo udevadm trigger, and " + join_group(k.group);
    return {what, remedy};
}
