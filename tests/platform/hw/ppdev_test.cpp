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
#include "support/fake_ppdev.h"

namespace {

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
