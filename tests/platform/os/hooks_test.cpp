// The wait hooks and the exit hooks: order, one place per owner, no limit, reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/exit.h"
#include "platform/os/wait_hooks.h"
#include "support/rooms.h"

namespace {

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override { reset_system_state(); }
    void TearDown() override { reset_system_state(); }
};

std::vector<std::string> g_ran;

TEST_F(HooksTest, WaitHooksRunOldestFirstBeforeEveryDelayOnePlacePerOwner) {
    SteppingClock clock;
    set_clock(&clock);
    g_ran.clear();
    int a = 0, b = 0;
    at_every_wait(&a, [] { g_ran.push_back("a"); });
    at_every_wait(&b, [] { g_ran.push_back("b"); });
    at_every_wait(&a, [] { g_ran.push_back("a2"); });  // replaces a's hook, keeps its place
    delay_ms(1);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a2", "b"}));
    drop_wait_hook(&a);
    g_ran.clear();
    delay_ms(1);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"b"}));
    wait_hooks_reset();
    g_ran.clear();
    delay_ms(1);
    EXPECT_TRUE(g_ran.empty());
    set_clock(nullptr);
}

TEST_F(HooksTest, NoHookIsDroppedHoweverManyOwnersRegister) {
    constexpr int kOwners = 100;  // far more than any fixed table would hold
    std::vector<int> owners(kOwners);
    int runs = 0;
    for (int& o : owners) at_every_wait(&o, [&runs] { ++runs; });
    run_wait_hooks();
    EXPECT_EQ(runs, kOwners);
}

TEST_F(HooksTest, AHookThatWaitsDoesNotRunTheHooksAgain) {
    SteppingClock clock;
    set_clock(&clock);
    int depth = 0, runs = 0;
    at_every_wait(&depth, [&] {
        ++runs;
        delay_ms(1);  // a refresh that waits, as a terminal that acts on a signal does
    });
    delay_ms(1);
    EXPECT_EQ(runs, 1);
    set_clock(nullptr);
}

TEST_F(HooksTest, ExitHooksRunOnceNewestFirstAndResetForTheNextRun) {
    g_ran.clear();
    at_program_exit([] { g_ran.push_back("first"); });
    at_program_exit([] { g_ran.push_back("second"); });
    run_exit_hooks();
    run_exit_hooks();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"second", "first"}));
    exit_hooks_reset();
    g_ran.clear();
    run_exit_hooks();
    EXPECT_TRUE(g_ran.empty());
}

}  // namespace
