// Whether a run still lives, told from its identity: real processes started and ended here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/process_identity.h"

namespace {

// A child that waits to be killed.
pid_t sleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST(ProcessIdentity, ALiveProcessRunsAndAnEndedOneOrAnotherBootsOrAReusedIdDoesNot) {
    const ProcessIdentity me = this_process();
    EXPECT_FALSE(me.host.empty());
    EXPECT_FALSE(me.boot.empty());
    EXPECT_FALSE(me.start.empty());
    EXPECT_EQ(process_life(me), ProcessLife::Running);

    const pid_t child = sleeper();
    ASSERT_GT(child, 0);
    const ProcessIdentity other = process_of(child);
    EXPECT_EQ(process_life(other), ProcessLife::Running);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(process_life(other), ProcessLife::Gone);

    ProcessIdentity reused = me;  // the same id, started at another time
    reused.start = "1";
    EXPECT_EQ(process_life(reused), ProcessLife::Gone);
    ProcessIdentity elsewhere = me;
    elsewhere.boot = "another-boot";
    EXPECT_EQ(process_life(elsewhere), ProcessLife::OtherBoot);
}

}  // namespace
