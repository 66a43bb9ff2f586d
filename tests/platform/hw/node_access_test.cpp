// A refused open explained from the node, against a fake kernel at the system-call seam: its
// owner, group and mode, udev's record of its tags, the group database and this login's
// groups, as Linux gives them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/hw/i2c_dev.h"
#include "platform/hw/node_access.h"
#include "platform/hw/syscalls.h"

namespace {

constexpr unsigned kI2cMajor = 89;   // i2c-dev's character devices
constexpr unsigned kPortMajor = 99;  // ppdev's
// Ids that serve both as a node's st_gid and as keys into the fake's group table. Neither is among
// the login's own groups, which hold only 1000, so this login never holds a node's group in these
// cases.
constexpr gid_t kI2cGid = 117, kLpGid = 7;
constexpr uid_t kTechnician = 1000;

class FakeNodes final : public Syscalls {
public:
    std::map<std::string, struct stat> nodes;
    std::map<std::string, std::string> files;  // readable files: udev's records
    // Only root's group exists at the start. A case that wants i2c or lp in the group database has
    // to add it, and leaving it out is what brings the "make the group" step into the expected
    // remedy.
    std::map<gid_t, GroupEntry> groups{{0, {"root", {}}}};
    // The groups this process holds, kept apart from the member lists in groups, so that the two
    // can disagree as they do after usermod in a running login.
    std::vector<gid_t> mine{1000};
    // Opens less closes: back at 0 once everything opened has been closed. A refused open does not
    // count.
    int opened = 0;

    // The owner is always root, hence the "root:" in the expected remedies. The mode is given as
    // permission bits alone and the character device type is added here.
    void node(const std::string& path, unsigned major, unsigned minor, gid_t gid, mode_t mode) {
        struct stat st {};
        st.st_mode = S_IFCHR | mode;
        st.st_rdev = ::makedev(major, minor);
        st.st_uid = 0;
        st.st_gid = gid;
        nodes[path] = st;
    }
    // The record's name is built from the device number, not the node's path: major 89, minor 3
    // gives /run/udev/data/c89:3. It must therefore be given the same numbers as node().
    void seat_rule_tags(unsigned major, unsigned minor) {
        files["/run/udev/data/c" + std::to_string(major) + ":" + std::to_string(minor)] =
            "I:123456\nG:uaccess\nG:seat\nQ:uaccess\nQ:seat\nV:1\n";
    }

    int open(const char* path, int) override {
        // Refused whatever the mode says, so the permission bits matter only to the code that
        // explains the refusal.
        if (nodes.count(path) != 0) return fail(EACCES);
        const auto f = files.find(path);
        if (f == files.end()) return fail(ENOENT);
        reading_ = f->second;
        ++opened;
        return kFd;
    }
    int close(int) override {
        --opened;
        return 0;
    }
    int ioctl(int, unsigned long, void*) override { return fail(EBADF); }
    // Hands out the front of the text and drops it, so repeated reads move on and the last returns
    // 0 as at end of file. The 47-byte tag record read through a 32-byte buffer would come as 32,
    // 15 and 0.
    ssize_t read(int fd, void* buf, std::size_t count) override {
        if (fd != kFd) return fail(EBADF);
        const std::size_t n = std::min(count, reading_.size());
        std::memcpy(buf, reading_.data(), n);
        reading_.erase(0, n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(int, const void*, std::size_t) override { return fail(EBADF); }
    void arm_alarm(unsigned) override {}
    void disarm_alarm() override {}

    // Succeeds on a node that open refuses, as on Linux, where stat needs no permission on the
    // file itself.
    int stat(const char* path, struct stat* st) override {
        const auto n = nodes.find(path);
        if (n == nodes.end()) return fail(ENOENT);
        *st = n->second;
        return 0;
    }
    bool user_name(uid_t uid, std::string& name) override {
        if (uid == 0) name = "root";
        else if (uid == kTechnician) name = "tech";
        else return false;
        return true;
    }
    bool group_by_id(gid_t gid, GroupEntry& entry) override {
        const auto g = groups.find(gid);
        if (g == groups.end()) return false;
        entry = g->second;
        return true;
    }
    // The table is keyed by id, so a name is found by scanning. When none fits, entry is left as
    // it was.
    bool group_by_name(const char* name, GroupEntry& entry) override {
        for (const auto& [gid, g] : groups)
            if (g.name == name) {
                entry = g;
                return true;
            }
        return false;
    }
    std::vector<gid_t> process_groups() override { return mine; }
    // The same name that user_name gives for kTechnician and that the late-joined case puts in the
    // group's member list.
    std::string login_name() override { return "tech"; }

private:
    static constexpr int kFd = 700;
    // Sets errno and returns -1, as a failing system call does; the -1 also widens to the ssize_t
    // of read and write.
    static int fail(int err) {
        errno = err;
        return -1;
    }
    std::string reading_;
};

class NodeAccess : public ::testing::Test {
protected:
    void SetUp() override { set_syscalls(&kernel_); }
    // Taken out before the fixture, and kernel_ with it, is destroyed.
    void TearDown() override { set_syscalls(nullptr); }
    FakeNodes kernel_;
};

const char* const kJoinI2c = "join the group i2c (sudo usermod -aG i2c $USER, then log in again)";
const char* const kSeat = "the seat rule gives it to the user at this machine's own screen and keyboard, and this login "
                          "is not that seat (an ssh login never is): run iicadj there";

TEST_F(NodeAccess, TheRemedyFollowsWhatTheNodeShows) {
    struct Case {
        const char* name;
        NodeKind kind;
        std::function<void(FakeNodes&)> setup;
        std::string remedy;
    };
    // Only the opening of a remedy: it ends in a comma so that the case can go on with the steps
    // that follow the rule.
    const std::string rule_i2c =
        "it belongs to root:root, mode 0600, which lets no group open it: add the udev rule "
        "'KERNEL==\"i2c-[0-9]*\", SUBSYSTEM==\"i2c-dev\", GROUP=\"i2c\", MODE=\"0660\"' to /etc/udev/rules.d/45-i2c.rules, ";
    const Case cases[] = {
        {"a graphics adapter the seat rule serves", NodeKind::i2c_adapter,
         [](FakeNodes& k) {
             k.node("/dev/i2c-3", kI2cMajor, 3, 0, 0600);
             k.seat_rule_tags(kI2cMajor, 3);
         },
         kSeat},
        {"the seat rule's and a group's", NodeKind::i2c_adapter,
         [](FakeNodes& k) {
             // Both ways in are open here, so both are offered, the seat first.
             k.node("/dev/i2c-3", kI2cMajor, 3, kI2cGid, 0660);
             k.groups[kI2cGid] = {"i2c", {}};
             k.seat_rule_tags(kI2cMajor, 3);
         },
         std::string(kSeat) + ", or " + kJoinI2c},
        {"a group's", NodeKind::i2c_adapter,
         [](FakeNodes& k) {
             k.node("/dev/i2c-3", kI2cMajor, 3, kI2cGid, 0660);
             k.groups[kI2cGid] = {"i2c", {"someone"}};
         },
         kJoinI2c},
        {"a group joined after this login began", NodeKind::i2c_adapter,
         [](FakeNodes& k) {
             k.node("/dev/i2c-3", kI2cMajor, 3, kI2cGid, 0660);
             // The database lists tech in the group but process_groups() still returns only 1000,
             // and that difference selects "log in again" over joining.
             k.groups[kI2cGid] = {"i2c", {"someone", "tech"}};
         },
         "you joined the group i2c after this login began: log in again"},
        {"root's alone, no i2c group", NodeKind::i2c_adapter,
         [](FakeNodes& k) { k.node("/dev/i2c-3", kI2cMajor, 3, 0, 0600); },
         rule_i2c + "make the group (sudo groupadd --system i2c), run sudo udevadm control --reload-rules and sudo udevadm trigger, and " + kJoinI2c},
        {"a group that may only read", NodeKind::i2c_adapter,
         [](FakeNodes& k) {
             // Mode 0640 gives the group read without write, which counts as no access. As the i2c
             // group already exists, the remedy has no groupadd step, unlike the case before.
             k.node("/dev/i2c-3", kI2cMajor, 3, kI2cGid, 0640);
             k.groups[kI2cGid] = {"i2c", {}};
         },
         "it belongs to root:i2c, mode 0640, which lets no group open it: add the udev rule "
         "'KERNEL==\"i2c-[0-9]*\", SUBSYSTEM==\"i2c-dev\", GROUP=\"i2c\", MODE=\"0660\"' to /etc/udev/rules.d/45-i2c.rules, run sudo udevadm "
         "control --reload-rules and sudo udevadm trigger, and " + std::string(kJoinI2c)},
        {"a printer port of the lp group", NodeKind::printer_port,
         [](FakeNodes& k) {
             k.node("/dev/parport0", kPortMajor, 0, kLpGid, 0660);
             k.groups[kLpGid] = {"lp", {}};
         },
         "join the group lp (sudo usermod -aG lp $USER, then log in again)"},
        {"a printer port of root's", NodeKind::printer_port,
         [](FakeNodes& k) {
             k.node("/dev/parport0", kPortMajor, 0, 0, 0600);
             // The node is root's, but lp is in the database, so the remedy goes from the rule
             // straight to reloading and joining.
             k.groups[kLpGid] = {"lp", {}};
         },
         "it belongs to root:root, mode 0600, which lets no group open it: add the udev rule "
         "'KERNEL==\"parport[0-9]*\", GROUP=\"lp\", MODE=\"0660\"' to /etc/udev/rules.d/45-parport.rules, run sudo "
         "udevadm control --reload-rules and sudo udevadm trigger, and join the group lp (sudo usermod -aG lp $USER, then log in again)"},
        {"a node that cannot be looked at", NodeKind::i2c_adapter, [](FakeNodes&) {}, kJoinI2c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning over the object clears the previous case's tables while its address, installed
        // in SetUp, stays valid.
        kernel_ = FakeNodes{};
        c.setup(kernel_);
        // Must name the same node that the case's setup created; the last case creates none, so
        // stat fails and the plain advice to join i2c is expected.
        const std::string path = c.kind == NodeKind::printer_port ? "/dev/parport0" : "/dev/i2c-3";
        const BusProblem p = permission_problem(path, c.kind);
        EXPECT_EQ(p.what, path + ": permission denied");
        EXPECT_EQ(p.remedy, c.remedy);
        EXPECT_EQ(kernel_.opened, 0) << "udev's record is closed again";
    }
}

// The adapter's open refused by the kernel says it in the one line the commands print.
TEST_F(NodeAccess, ARefusedAdapterOpenSaysWhatTheNodeShows) {
    kernel_.node("/dev/i2c-3", kI2cMajor, 3, 0, 0600);
    kernel_.seat_rule_tags(kI2cMajor, 3);
    I2cDevice device;
    EXPECT_FALSE(device.open("/dev/i2c-3"));
    // The expected text is the problem, a colon and the remedy, joined in one line.
    EXPECT_EQ(device.error(), std::string("/dev/i2c-3: permission denied: ") + kSeat);
}

}  // namespace
