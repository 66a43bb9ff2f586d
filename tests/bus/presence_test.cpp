// The presence wait and its policies: a deadline, a cancel test, a notice of silence.
#include <optional>

#include "bus/presence.h"
#include "bus/transport.h"
#include "platform/os/clock.h"
#include "support/sim_bus.h"

namespace {

class PresenceTest : public SimBusTest {};

TEST_F(PresenceTest, RetriesEvery50MsUntilTheDisplayAnswers) {
    // Three checks go unanswered and the fourth succeeds, so four checks are made with three
    // pauses between them.
    sim().faults().busy_checks = 3;
    const std::uint64_t start = now_us();
    EXPECT_EQ(wait_for_presence({}), Presence::Answered);
    EXPECT_EQ(sim().presence_checks(), 4);
    // The sum is 150,000 + 20,000 = 170,000 us. The comparison is exact, so any extra delay in the
    // wait or the check fails it.
    EXPECT_EQ(now_us() - start, 3u * 50 * 1000 + 4u * 5000);  // three retries, each check's 5 ms
}

TEST_F(PresenceTest, ADeadlineEndsTheWaitOfASilentBusAndASilenceNoticeComesOnce) {
    sim().faults().absent = true;
    int notices = 0;
    const std::uint64_t start = now_us();
    const PresencePolicy policy{.deadline_us = 2'000'000, .cancelled = {}, .silence_after_us = 1'000'000,
                                .on_silence = [&notices] { ++notices; }};
    EXPECT_EQ(wait_for_presence(policy), Presence::TimedOut);
    EXPECT_GE(now_us() - start, 2'000'000u);
    // The overrun must stay under two rounds of pause and check, 110,000 us.
    EXPECT_LT(now_us() - start, 2'000'000u + 2 * (50 + 5) * 1000);
    // The notice falls due halfway to the deadline, so many silent rounds follow it and a repeated
    // notice would be counted.
    EXPECT_EQ(notices, 1);
}

TEST_F(PresenceTest, TheCancelTestIsAskedBeforeEveryRetryAndEndsTheWait) {
    sim().faults().busy_checks = 1000;
    int asked = 0;
    // With no deadline, the third question is what ends this wait, long before the 1000 busy
    // checks run out.
    const PresencePolicy policy{.deadline_us = std::nullopt, .cancelled = [&asked] { return ++asked == 3; },
                                .silence_after_us = 0, .on_silence = {}};
    EXPECT_EQ(wait_for_presence(policy), Presence::Cancelled);
    EXPECT_EQ(asked, 3);
    // A check comes before each question, so cancelling at the third prevents a fourth check.
    EXPECT_EQ(sim().presence_checks(), 3);
}

TEST_F(PresenceTest, WithNoTransportInstalledTheBusIsSilent) {
    set_bus_transport(nullptr);
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(bus_transport().block_read_byte(true), 0xFF);
    EXPECT_EQ(wait_for_presence({.deadline_us = 100'000, .cancelled = {}, .silence_after_us = 0, .on_silence = {}}),
              Presence::TimedOut);
    EXPECT_EQ(sim().write_transfers(), 0);  // nothing reached the port's lines
}

}  // namespace
