// The printer port through ppdev, against a fake kernel at the system-call seam: opening,
// the bounded claim, the one-line reasons, and the release.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <linux/ppdev.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/hw/ppdev.h"
#include "platform/hw/syscalls.h"

namespace {

// /dev/parport0 as ppdev has it: PPCLAIM sleeps while another program holds the port and
// returns EINTR when a signal (the alarm) wakes it.
class FakePpdev final : public Syscalls {
public:
    std::string path = "/dev/parport0";
    int open_errno = 0;
    bool held = false;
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

class PpdevTest : public ::testing::Test {
protected:
    void SetUp() override { set_syscalls(&kernel_); }
    void TearDown() override { set_syscalls(nullptr); }
    FakePpdev kernel_;
};

TEST_F(PpdevTest, AFreePortIsClaimedUsedAndReleasedIdle) {
    {
        PpdevPort port("/dev/parport0", BusyWait::kMinUnitNs);
        ASSERT_TRUE(port.is_open()) << port.error();
        EXPECT_TRUE(kernel_.claimed);
        port.write_data(0x03);
        kernel_.status = 0x48;
        EXPECT_EQ(port.read_status(), 0x48);
    }
    EXPECT_FALSE(kernel_.claimed);
    EXPECT_EQ(kernel_.data_writes, (std::vector<unsigned char>{0x03, 0x00})) << "both lines released at the end";
    EXPECT_EQ(kernel_.open_fds, 0);
}

// Every way the port cannot be had ends the wait and says why in one line, with the remedy.
TEST_F(PpdevTest, APortThatCannotBeHadSaysWhyAndWhatToDo) {
    const struct {
        const char* name;
        int open_errno;
        bool held;
        const char* path;
        std::string text;
    } cases[] = {
        {"held by another program", 0, true, "/dev/parport0",
         "/dev/parport0 is held by another program: free the port (a print job, the i2c-parport driver, another "
         "iicadj) and start again"},
        {"no module", 0, false, "/dev/parport1",
         "/dev/parport1 does not exist: load the printer-port modules (sudo modprobe -a parport_pc ppdev)"},
        {"permission", EACCES, false, "/dev/parport0",
         "/dev/parport0: permission denied: join the group lp (sudo usermod -aG lp $USER, then log in again)"},
        {"no hardware", ENXIO, false, "/dev/parport0",
         "/dev/parport0: no printer port behind it: no port hardware, or load its driver (sudo modprobe parport_pc)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_.open_errno = c.open_errno;
        kernel_.held = c.held;
        PpdevPort port(c.path, BusyWait::kMinUnitNs);
        EXPECT_FALSE(port.is_open());
        EXPECT_EQ(port.error(), c.text);
        EXPECT_EQ(kernel_.unbounded_waits, 0) << "the claim was not bounded";
        EXPECT_FALSE(kernel_.alarm) << "the alarm was left armed";
        EXPECT_EQ(kernel_.open_fds, 0);
        // A port that is not there reads as a missing port and takes no writes.
        port.write_data(0x01);
        EXPECT_EQ(port.read_status() & 0x10, 0x10);
        EXPECT_TRUE(kernel_.data_writes.empty());
    }
}

// A device that is not a parallel port (a typing slip: /dev/null, /dev/ttyS0) refuses
// ppdev's ioctls with ENOTTY: say what it is not and where the ports are.
TEST(PpdevProblem, ADeviceThatIsNoPortNamesTheRemedy) {
    EXPECT_EQ(ppdev_error("/dev/null", ENOTTY, true),
              "/dev/null is not a printer port: name a /dev/parportN (iicadj detect lists them)");
}

}  // namespace
