// The tty keyboard over a pipe: sequences split across reads, the lone Esc timeout, the
// resize pipe, and a closed input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "platform/term/tty_input.h"
#include "support/harness.h"

namespace {

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(fds_.data()), 0); }
    ~Pipe() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    int read_end() const { return fds_[0]; }
    void send(const std::string& s) { ASSERT_EQ(write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void close_write() {
        close(fds_[1]);
        fds_[1] = -1;
    }

private:
    std::array<int, 2> fds_{-1, -1};
};

TEST(TtyKeySource, SequencesSplitAtAnyByteStillDecode) {
    const std::vector<std::pair<std::string, KeyCode>> seqs = {
        {"\x1b[A", keys::kUp},           {"\x1bOB", keys::kDown},        {"\x1b[17;2~", keys::kShiftF6},
        {"\x1b[[C", keys::fkey(3)},      {"\x1b[21~", keys::kF10},       {"\xe2\x95\x94", 0x00C9},
    };
    for (const auto& [bytes, key] : seqs) {
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            // Halves further apart than the Esc timeout are an Esc and characters by design.
            // This thread may be held that long on a loaded machine; such a round shows
            // nothing and is run again.
            for (int round = 0;; ++round) {
                Pipe p;
                TtyKeySource src(p.read_end(), -1, {});
                const std::int64_t start = monotonic_ms();
                p.send(bytes.substr(0, cut));
                EXPECT_FALSE(src.wait_key(0)) << "cut " << cut;  // held, not yet a key
                p.send(bytes.substr(cut));
                ASSERT_TRUE(src.wait_key(1000));
                if (monotonic_ms() - start >= kLoneEscMs && round < 50) continue;
                EXPECT_EQ(src.take_key(), key) << "cut " << cut;
                EXPECT_FALSE(src.wait_key(0));
                break;
            }
        }
    }
}

TEST(TtyKeySource, LoneEscArrivesAfterTheTimeoutWithoutSpinning) {
    Pipe p;
    TtyKeySource src(p.read_end(), -1, {});
    p.send("\x1b");
    // The wait's own bound is far beyond the Esc timeout, so a key before it is the timeout's
    // doing even on a machine too loaded to keep any short time.
    constexpr int kWaitBound = 20000;
    const std::int64_t start = monotonic_ms();
    ASSERT_TRUE(src.wait_key(kWaitBound));
    const std::int64_t took = monotonic_ms() - start;
    EXPECT_EQ(src.take_key(), keys::kEsc);
    EXPECT_GE(took, kLoneEscMs - 5);
    EXPECT_LT(took, kWaitBound / 2);
}

TEST(TtyKeySource, BoundedWaitReturnsEmptyHanded) {
    Pipe p;
    TtyKeySource src(p.read_end(), -1, {});
    const std::int64_t start = monotonic_ms();
    EXPECT_FALSE(src.wait_key(30));
    EXPECT_GE(monotonic_ms() - start, 29);
    p.send("ab");
    ASSERT_TRUE(src.wait_key(0));
    EXPECT_EQ(src.take_key(), 0x1E61);
    ASSERT_TRUE(src.wait_key(0));
    EXPECT_EQ(src.take_key(), 0x3062);
}

TEST(TtyKeySource, ResizePipeCallsBackInsideTheWait) {
    Pipe tty, resize;
    int calls = 0;
    TtyKeySource src(tty.read_end(), resize.read_end(), [&] {
        ++calls;
        tty.send("q");  // a key comes after the redraw
    });
    resize.send("ww");
    ASSERT_TRUE(src.wait_key(2000));
    EXPECT_EQ(calls, 1);  // both bytes taken in one go
    EXPECT_EQ(src.take_key(), 0x1071);
}

// A burst that reaches the program in pieces (a multiplexer writes it out in pieces), taken
// by a program busy between looks for longer than the Esc timeout (a screen's pass): a piece
// that ends inside a sequence still gives that key, and 300 arrows give 300 arrows.
TEST(TtyKeySource, BurstTakenByABusyProgramNeverTurnsIntoEsc) {
    constexpr int kArrows = 300;
    constexpr std::size_t kPiece = 256;  // 85 arrows and the Esc of the next
    constexpr auto kBusyPass = std::chrono::milliseconds(kLoneEscMs + 30);
    Pipe p;
    TtyKeySource src(p.read_end(), -1, {});
    std::string burst;
    for (int i = 0; i < kArrows; ++i) burst += "\x1b[C";
    int rights = 0, others = 0;
    for (std::size_t sent = 0; sent < burst.size(); sent += kPiece) {
        p.send(burst.substr(sent, kPiece));
        while (src.wait_key(0)) (src.take_key() == keys::kRight ? rights : others)++;
        std::this_thread::sleep_for(kBusyPass);  // the rest arrives while the program is busy
    }
    while (src.wait_key(0)) (src.take_key() == keys::kRight ? rights : others)++;
    EXPECT_EQ(rights, kArrows);
    EXPECT_EQ(others, 0);
}

// The Esc timeout counts from the program's looks, not from its reads: the rest of a sequence
// that came while the program was busy is taken in before a held Esc is settled.
TEST(TtyKeySource, LoneEscTimeoutCountsFromTheNextLook) {
    Pipe p;
    TtyKeySource src(p.read_end(), -1, {});
    p.send("\x1b");
    EXPECT_FALSE(src.wait_key(0));  // read, held
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kLoneEscMs));
    p.send("[D");  // the rest of the sequence, waiting when the program looks again
    ASSERT_TRUE(src.wait_key(0));
    EXPECT_EQ(src.take_key(), keys::kLeft);
    // An Esc typed while the program was busy: held at the look that reads it, then settled.
    p.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kLoneEscMs));
    const std::int64_t looked = monotonic_ms();
    EXPECT_FALSE(src.wait_key(0)) << "settled before the program looked";
    ASSERT_TRUE(src.wait_key(20000));
    EXPECT_GE(monotonic_ms() - looked, kLoneEscMs - 5);
    EXPECT_EQ(src.take_key(), keys::kEsc);
}

class TtyGone : public SystemTest {};

TEST_F(TtyGone, ClosedInputEndsTheProgramInsteadOfSpinning) {
    Pipe p;
    TtyKeySource src(p.read_end(), -1, {});
    p.close_write();
    EXPECT_EQ(run([&] { src.wait_key(2000); }), 1);
}

}  // namespace
