// The real kernel's alarm: a call that would block for ever comes back with EINTR, and
// the signal's earlier handling is put back afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hw/syscalls.h"

namespace {

TEST(RealAlarm, EndsABlockedReadAndRestoresTheSignal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // nothing is ever written: a read would wait for ever
    struct sigaction before {};
    ::sigaction(SIGALRM, nullptr, &before);
    char byte = 0;
    errno = 0;
    const ssize_t n = with_alarm(20, [&] { return syscalls().read(fds[0], &byte, 1); });
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EINTR);
    struct sigaction after {};
    ::sigaction(SIGALRM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
