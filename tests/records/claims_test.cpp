// Serial claims as runs hold them: a live run's claim is never taken, a claim of a run that is
// over is taken up (by its own station without asking, by another on a confirmed rework), a
// serial number is claimed once per vendor and product, and a spool remembers its block.
#include <fcntl.h>

#include "platform/os/process_identity.h"
#include "records/text_codec.h"
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

// Each test opens stores on one shared target, puts a serial in some state through one session,
// then asks for it through another and checks the outcome, the claim number and the words of the
// refusal. Whether the first holder still lives is staged in three ways: a forked process that can
// be killed, a holders row rewritten to name another live process, or a changed boot value with a
// stepped clock. The claim tests run on SQLite and PostgreSQL alike. The block test needs a server
// it can stop and start, so it runs on PostgreSQL alone, going from online to offline and back
// through a sync.
constexpr const char* kProduct = "ABC:1234";

// The unit code is built from the serial's text, so two spellings of one number are also two
// units: "1000 003" and "01000003" share 1000003 but differ in serial and unit.
ReserveRequest request(const std::string& serial, std::optional<std::uint32_t> number = std::nullopt,
                       bool rework = false) {
    ReserveRequest r;
    r.serial = serial;
    r.unit = "CODE-" + serial;
    r.model = "M.SFD";
    r.product = kProduct;
    r.serial_number = number;
    r.rework = rework;
    return r;
}

// A run in a process of its own that claims a serial and holds it until it is killed.
class HoldingRun {
public:
    // The parent blocks on the pipe until the child reports one byte, so once this returns the
    // claim is either held or known to have failed; no sleep or polling is needed.
    HoldingRun(const Target& target, const std::string& station, const std::string& serial) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // Opened after the fork, so the connection belongs to the child alone and is not
            // shared with the test's process.
            StoreOpened opened = target.open();
            const bool held = opened.store && opened.store->start_session(bench_session(station)).ok() &&
                              opened.store->reserve_serial(request(serial)).outcome == Reservation::Outcome::Reserved;
            const char byte = held ? 'y' : 'n';
            [[maybe_unused]] const auto n = ::write(ready[1], &byte, 1);
            // The child must never return from here: it would run the rest of the test a second
            // time, and leaving this block would destroy the store that holds the claim.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        // Starts as 0 so that a child that dies before writing, which makes the read return 0
        // bytes, leaves held_ false.
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        held_ = byte == 'y';
    }
    ~HoldingRun() { end(); }
    bool held() const { return held_; }
    // Kills without any cleanup in the child, then waits, so the process is gone and reaped before
    // the next claim is judged. Setting pid_ to -1 makes the destructor's later call do nothing.
    void end() {
        // Also covers a failed fork: kill with pid -1 would signal every process this user may
        // signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// GoogleTest builds a new fixture for each test, so each gets its own target, while all sessions
// opened within one test meet in the same database. The sessions are locals of the test body and
// are therefore closed before the target goes.
class ClaimsTest : public ::testing::TestWithParam<BackendKind> {
protected:
    // A session's claims as held by a run that lives in another process (the test's parent).
    void held_elsewhere(const Store& store) {
        DatabaseOpened raw = open_backend(target_.target());
        ASSERT_TRUE(raw.db);
        // The parent outlives the test that it started. The start value is written together with
        // the pid, so that the row describes one real process and not just a number.
        const ProcessIdentity parent = process_of(::getppid());
        ASSERT_TRUE(raw.db->exec("UPDATE holders SET pid = $1, process_start = $2 WHERE session = $3",
                                 {std::to_string(parent.pid), parent.start, store.session_id()})
                        .ok);
    }
    // A failed open is reported and gives null; a failed start_session is reported too, but the
    // store is still returned.
    std::unique_ptr<Store> session(const std::string& station, StoreOptions options = {}) {
        StoreOpened opened = target_.open(std::move(options));
        EXPECT_TRUE(opened.store) << opened.error;
        if (!opened.store) return nullptr;
        EXPECT_TRUE(opened.store->start_session(bench_session(station)).ok());
        return std::move(opened.store);
    }
    Target target_{GetParam()};
};

TEST_P(ClaimsTest, ALiveRunsClaimIsNeverTakenAndOneThatIsOverIsTakenUp) {
    // Two serials, because each is used up by one case below: S100 is taken up by its own station,
    // S200 by another.
    HoldingRun run(target_, "st1", "S100");
    ASSERT_TRUE(run.held());
    HoldingRun other(target_, "st1", "S200");
    ASSERT_TRUE(other.held());
    // Same station name as the runs but a different process: sharing the name must not be enough
    // while the run lives.
    auto same_name = session("st1");
    auto elsewhere = session("st2");

    // While the runs live: refused with who holds it, also on a confirmed rework.
    for (Store* store : {same_name.get(), elsewhere.get()})
        for (const bool rework : {false, true}) {
            const Reservation r = store->reserve_serial(request("S100", std::nullopt, rework));
            EXPECT_EQ(r.outcome, Reservation::Outcome::Taken);
            EXPECT_TRUE(r.holder.alive);
            // Not reworkable means that asking again with a confirmation would not help, which the
            // rework half of the loop shows.
            EXPECT_FALSE(r.reworkable);
            EXPECT_NE(r.reason.find("is held by st1 ("), std::string::npos) << r.reason;
            EXPECT_NE(r.reason.find("still running"), std::string::npos) << r.reason;
        }

    run.end();
    other.end();
    // Over: the station's own claim is taken up as a rework without asking; another station's
    // only on a confirmed rework.
    const Reservation own = same_name->reserve_serial(request("S100"));
    ASSERT_EQ(own.outcome, Reservation::Outcome::Reserved) << own.reason;
    // Claims are counted per serial: the killed run had claim 1, so this is 2. It is marked as a
    // rework although the request did not ask for one.
    EXPECT_EQ(own.claim, 2);
    EXPECT_TRUE(own.rework);
    const Reservation asked = elsewhere->reserve_serial(request("S200"));
    EXPECT_EQ(asked.outcome, Reservation::Outcome::Taken);
    EXPECT_TRUE(asked.reworkable);
    EXPECT_NE(asked.reason.find("its run is over"), std::string::npos) << asked.reason;
    // The same request as the refused one, with only the rework flag changed.
    const Reservation confirmed = elsewhere->reserve_serial(request("S200", std::nullopt, true));
    EXPECT_EQ(confirmed.outcome, Reservation::Outcome::Reserved) << confirmed.reason;
}

TEST_P(ClaimsTest, ARunOnAnotherHostLivesWhileItBeatsWithinTheBound) {
    const auto start = day(2026, 5, 4);
    auto holder = session("far", {.now = SteppedTimes{start}});
    ASSERT_EQ(holder->reserve_serial(request("S300")).outcome, Reservation::Outcome::Reserved);
    // The holder's run is on another machine: its boot is not this one's.
    DatabaseOpened raw = open_backend(target_.target());
    ASSERT_TRUE(raw.db);
    // The holder is really this live process, so only the changed boot keeps its pid from vouching
    // for it and leaves the time since its last beat to decide.
    ASSERT_TRUE(raw.db->exec("UPDATE holders SET boot = 'another-boot' WHERE session = $1", {holder->session_id()}).ok);

    struct Case {
        int seconds_later;
        bool alive;
    };
    // The living case has to come first: its refusal leaves the claim with the holder, whereas the
    // silent case takes it over.
    for (const Case c : {Case{kHolderSilenceSeconds / 2, true}, Case{kHolderSilenceSeconds + 5, false}}) {
        // The station name is the holder's own on purpose. A finished claim then passes without a
        // confirmed rework, so Taken can only mean that the holder counts as alive.
        auto near = session("far", {.now = SteppedTimes{start + std::chrono::seconds(c.seconds_later)}});
        const Reservation r = near->reserve_serial(request("S300"));
        EXPECT_EQ(r.outcome == Reservation::Outcome::Taken, c.alive) << c.seconds_later << ": " << r.reason;
    }
}

TEST_P(ClaimsTest, ASerialNumberPassesOncePerProductWhateverItsText) {
    auto store = session("st1", {.now = SteppedTimes{day(2026, 5, 4)}});
    const Reservation first = store->reserve_serial(request("1000 003", 1000003));
    ASSERT_EQ(first.outcome, Reservation::Outcome::Reserved) << first.reason;
    // Both sessions live in this test's process; moving the holder to the parent makes the second
    // one meet a claim of another live process.
    held_elsewhere(*store);

    auto other = session("st2", {.now = SteppedTimes{day(2026, 5, 4, 9)}});
    // Being written at another station: not a second time at once.
    const Reservation during = other->reserve_serial(request("01000003", 1000003));
    EXPECT_EQ(during.outcome, Reservation::Outcome::Taken);
    EXPECT_NE(during.reason.find("serial number 1000003 is being written as 1000 003 at st1"), std::string::npos)
        << during.reason;

    ASSERT_TRUE(store->finish_serial("1000 003", first.claim, ClaimResult::Passed).ok());
    // Even a confirmed rework is refused here: the number has passed under another text, and
    // reworkable stays false.
    const Reservation after = other->reserve_serial(request("01000003", 1000003, true));
    EXPECT_EQ(after.outcome, Reservation::Outcome::Taken);
    EXPECT_EQ(after.reason, "serial number 1000003 already passed as 1000 003 on 2026-05-04 at st1");
    EXPECT_FALSE(after.reworkable);

    // Another product, or no number: the texts alone count.
    ReserveRequest elsewhere = request("01000003", 1000003);
    elsewhere.product = "ABC:9999";
    EXPECT_EQ(other->reserve_serial(elsewhere).outcome, Reservation::Outcome::Reserved);
    EXPECT_EQ(other->reserve_serial(request("X7", 0)).outcome, Reservation::Outcome::Reserved);

    // The whole 32-bit range an EDID carries, above what a signed 32-bit column holds.
    const Reservation high = other->reserve_serial(request("4000000000", 4000000000u));
    ASSERT_EQ(high.outcome, Reservation::Outcome::Reserved) << high.reason;
    ASSERT_TRUE(other->finish_serial("4000000000", high.claim, ClaimResult::Passed).ok());
    // Asked through the other session and under a new text, so only the stored number can cause
    // the refusal. 4000000000 lies between the signed limit 2147483647 and the unsigned limit
    // 4294967295.
    EXPECT_EQ(store->reserve_serial(request("4 000000000", 4000000000u)).outcome, Reservation::Outcome::Taken);
}

INSTANTIATE_TEST_SUITE_P(Backends, ClaimsTest, ::testing::Values(BackendKind::Sqlite, BackendKind::Postgres),
                         backend_name);

class BlockTest : public ::testing::Test {
protected:
    // The server is shared by the whole program. A failed ASSERT leaves the test body while the
    // server is stopped, but TearDown still runs and brings it back for the tests that follow.
    void TearDown() override {
        if (!pg_server().running()) {
            const std::string e = pg_server().start();
            EXPECT_TRUE(e.empty()) << e;
        }
    }
    Target target_{BackendKind::Postgres};
};

TEST_F(BlockTest, OfflineTheBlockPassesASerialOnceAndACollisionAtSyncIsKept) {
    auto opened = target_.open({.retry_interval = std::chrono::milliseconds(0)});
    ASSERT_TRUE(opened.store) << opened.error;
    Store& station = *opened.store;
    // The session starts while the server is up; only the reservations and results after the stop
    // are made offline.
    ASSERT_TRUE(station.start_session(bench_session("st1")).ok());
    ASSERT_TRUE(pg_server().stop().empty());

    ReserveRequest in_block = request("B1500", 1500);
    in_block.offline_block = true;
    const Reservation first = station.reserve_serial(in_block);
    ASSERT_EQ(first.outcome, Reservation::Outcome::Reserved) << first.reason;
    ASSERT_TRUE(station.finish_serial("B1500", first.claim, ClaimResult::Passed).ok());
    ReserveRequest numbered = request("B1600", 1600);
    numbered.offline_block = true;
    const Reservation second = station.reserve_serial(numbered);
    ASSERT_EQ(second.outcome, Reservation::Outcome::Reserved) << second.reason;
    ASSERT_TRUE(station.finish_serial("B1600", second.claim, ClaimResult::Passed).ok());
    // The copy keeps number 1500, so "B1500" repeats the text and the number, while "C01500" can
    // be refused by its number alone.
    for (const std::string& text : {std::string("B1500"), std::string("C01500")}) {
        ReserveRequest again = in_block;
        again.serial = text;
        const Reservation repeat = station.reserve_serial(again);
        EXPECT_EQ(repeat.outcome, Reservation::Outcome::Taken) << text;
        EXPECT_NE(repeat.reason.find("already passed"), std::string::npos) << repeat.reason;
        EXPECT_NE(repeat.reason.find("(records offline)"), std::string::npos) << repeat.reason;
    }

    // Meanwhile another station, online, passed the same serial.
    ASSERT_TRUE(pg_server().start().empty());
    {
        // A spool file of its own keeps this station from seeing what the first one passed
        // offline, so both reservations succeed.
        StoreOpened other = Store::open(target_.target(), {.spool_path = (target_.dir() / "other.db").string()});
        ASSERT_TRUE(other.store) << other.error;
        ASSERT_TRUE(other.store->start_session(bench_session("st2")).ok());
        // Two kinds of collision: B1500 clashes by text, C01600 only by the number 1600 that B1600
        // already carries in the first station's spool.
        for (const auto& [text, number] : {std::pair{"B1500", 1500u}, std::pair{"C01600", 1600u}}) {
            const Reservation r = other.store->reserve_serial(request(text, number));
            ASSERT_EQ(r.outcome, Reservation::Outcome::Reserved) << r.reason;
            ASSERT_TRUE(other.store->finish_serial(text, r.claim, ClaimResult::Passed).ok());
        }
    }
    ASSERT_TRUE(station.sync().ok());

    // Both units are on the server, the offline one under the next claim, and the collision says so.
    DatabaseOpened raw = open_backend(target_.target());
    ASSERT_TRUE(raw.db);
    // Ordered by claim, row 0 is the online station's claim and row 1 the one that came in with
    // the sync. Serial and station are stored encoded, hence encode_text in both the parameter and
    // the check.
    const SqlResult claims = raw.db->exec(
        "SELECT c.claim, c.station, r.result FROM claims c JOIN claim_results r ON r.serial = c.serial"
        " AND r.claim = c.claim WHERE c.serial = $1 ORDER BY c.claim",
        {encode_text("B1500")});
    ASSERT_TRUE(claims.ok) << claims.error;
    ASSERT_EQ(claims.rows.size(), 2u);
    EXPECT_EQ(claims.rows[1][1], std::optional<std::string>(encode_text("st1")));
    EXPECT_EQ(claims.rows[1][2], std::optional<std::string>("passed"));
    const SqlResult collisions =
        raw.db->exec("SELECT serial, claim, spooled_claim, note FROM collisions ORDER BY serial", {});
    ASSERT_TRUE(collisions.ok) << collisions.error;
    ASSERT_EQ(collisions.rows.size(), 2u);
    // B1500 was claim 1 in the spool, but the server already had a claim 1 from st2, so it was
    // stored as 2 and the row keeps both numbers.
    EXPECT_EQ(collisions.rows[0][1], std::optional<std::string>("2"));
    EXPECT_EQ(collisions.rows[0][2], std::optional<std::string>("1"));
    EXPECT_NE(decode_text(collisions.rows[0][3].value_or("")).find("while the server had it"), std::string::npos);
    // The same serial number under two texts: both units kept, and said.
    EXPECT_EQ(decode_text(collisions.rows[1][0].value_or("")), "B1600");
    EXPECT_EQ(decode_text(collisions.rows[1][3].value_or("")), "serial number 1600 passed as C01600 at st2 too");
}

}  // namespace
