// A station whose server goes away: its events wait in the spool and reach the server once,
// in order, when it answers again.
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

class SpoolTest : public ::testing::Test {
protected:
    // The server is shared by the cases, and one that fails between stop and start would leave it
    // down, so it is started again here.
    void TearDown() override {
        backends_reset();
        if (!pg_server().running()) {
            const std::string e = pg_server().start();
            EXPECT_TRUE(e.empty()) << e;
        }
    }
    // An empty string from the server means success. ASSERT_TRUE in a helper leaves only the
    // helper, so the calling test goes on after a failure.
    void stop_server() { ASSERT_TRUE(pg_server().stop().empty()); }
    void start_server() { ASSERT_TRUE(pg_server().start().empty()); }

    // The events the server holds, as unit codes in listing order.
    std::vector<std::string> units_on_server() {
        // Reads over a connection of its own and not through the store, so rows still waiting in
        // the spool cannot be mistaken for rows that arrived.
        DatabaseOpened db = open_backend(target_.target());
        EXPECT_TRUE(db.db && db.db->connected()) << db.error;
        if (!db.db) return {};
        // Session and seq settle the order of events that share a time.
        const SqlResult r = db.db->exec("SELECT unit FROM events ORDER BY time, session, seq", {});
        EXPECT_TRUE(r.ok) << r.error;
        std::vector<std::string> units;
        for (const SqlRow& row : r.rows) units.push_back(row[0].value_or("-"));
        return units;
    }

    // Both ends are included: numbered(1, 3) gives U1, U2, U3. With from above to the list is
    // empty.
    static std::vector<std::string> numbered(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back("U" + std::to_string(i));
        return out;
    }

    // A new Target for each test means a database and a spool of its own; its constructor also
    // starts the server when it is not running.
    Target target_{BackendKind::Postgres};
};

// The three calls that can empty the spool once the server is back; the test is run with each.
enum class SentBy { Sync, NextEvent, Close };

class SpoolSendTest : public SpoolTest, public ::testing::WithParamInterface<SentBy> {};

TEST_P(SpoolSendTest, EventsWrittenWhileTheServerIsDownArriveOnceInOrder) {
    // With no wait between tries, the very next event may reach for the server again, which the
    // NextEvent case depends on.
    auto opened = target_.open({.retry_interval = std::chrono::milliseconds(0)});
    ASSERT_TRUE(opened.store) << opened.error;
    Store& store = *opened.store;
    ASSERT_TRUE(store.start_session(bench_session()).ok());
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store.append_event(event(kActionAdjust, "U" + std::to_string(i)), Result::Ok).ok());
    EXPECT_EQ(store.state().waiting, 0);

    stop_server();
    // Begun while the server is down, this event gets its id from the station, and its outcome
    // follows only after U8. Event and outcome must still find each other on the server.
    const EventWritten intent = store.begin_event(event(kActionEepromRestore, "U4"));
    ASSERT_TRUE(intent.ok()) << intent.error;
    for (int i = 5; i <= 8; ++i) ASSERT_TRUE(store.append_event(event(kActionAdjust, "U" + std::to_string(i)), Result::Ok).ok());
    ASSERT_TRUE(store.end_event(intent.id, Result::Ok, {{"differing", 0}}).ok());
    EXPECT_FALSE(store.state().online);
    EXPECT_NE(store.state().problem, "");
    // U4 to U8 are the five events; the outcome of U4 makes six. U1 to U3 had already arrived.
    EXPECT_EQ(store.state().waiting, 6) << "five events and one outcome";
    EXPECT_FALSE(store.sync().ok()) << "no server yet";
    EXPECT_FALSE(store.list({}).value) << "a listing needs the server";

    start_server();
    // Only the NextEvent case writes one more event, U9, so only there does the expected list end
    // at 9.
    int last = 8;
    switch (GetParam()) {
        case SentBy::Sync: ASSERT_TRUE(store.sync().ok()); break;
        case SentBy::NextEvent: ASSERT_TRUE(store.append_event(event(kActionAdjust, "U9"), Result::Ok).ok()); last = 9; break;
        // The checks below use the store after its close as well, so it must still answer state,
        // find_event and sync.
        case SentBy::Close: ASSERT_TRUE(store.close().ok()); break;
    }
    EXPECT_TRUE(store.state().online);
    EXPECT_EQ(store.state().waiting, 0);
    // Comparing the whole list catches a missing, a doubled and a misplaced event in one check.
    EXPECT_EQ(units_on_server(), numbered(1, last));
    const auto restore = store.find_event(intent.id);
    ASSERT_TRUE(restore.value) << restore.error;
    EXPECT_EQ(restore.value->result, Result::Ok);
    // A second sync has nothing left to send.
    ASSERT_TRUE(store.sync().ok());
    EXPECT_EQ(units_on_server(), numbered(1, last));
}

INSTANTIATE_TEST_SUITE_P(SentBy, SpoolSendTest, ::testing::Values(SentBy::Sync, SentBy::NextEvent, SentBy::Close),
                         [](const auto& info) {
                             return std::string(info.param == SentBy::Sync        ? "Sync"
                                                : info.param == SentBy::NextEvent ? "NextEvent"
                                                                                  : "Close");
                         });

TEST_F(SpoolTest, AStationStartedWithoutItsServerSendsAtItsNextStart) {
    // The server stops before the store is ever opened, so its database has no tables yet: the
    // later start has to make them and then send.
    stop_server();
    {
        auto opened = target_.open();
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_FALSE(opened.store->state().online);
        // remote says the target is a server, online that it is reached; here the first holds
        // without the second.
        EXPECT_TRUE(opened.store->state().remote);
        ASSERT_TRUE(opened.store->start_session(bench_session()).ok());
        for (int i = 1; i <= 4; ++i) opened.store->append_event(event(kActionAdjust, "U" + std::to_string(i)), Result::Ok);
        const Reservation r = opened.store->reserve_serial({.serial = "X1"});
        EXPECT_EQ(r.outcome, Reservation::Outcome::Offline) << "no serial without the server";
        // A serial marked as from the offline block can be claimed without the server, where the
        // plain X1 above is refused.
        const Reservation own = opened.store->reserve_serial({.serial = "OFF-1", .offline_block = true});
        EXPECT_EQ(own.outcome, Reservation::Outcome::Reserved) << own.reason;
        const EventWritten intent = opened.store->begin_event(
            event(kActionUnit, "OFF-1", "M", {{"serial_text", "OFF-1"}, {"claim", own.claim}}));
        EXPECT_TRUE(opened.store->end_event(intent.id, Result::Ok, {{"verdict", "pass"}}).ok());
        EXPECT_TRUE(opened.store->finish_serial("OFF-1", own.claim, ClaimResult::Passed).ok());
        // Eight rows: four adjustments, the claim, the unit event, its outcome and the claim's
        // result. The session is not counted, and the refused X1 leaves nothing behind.
        EXPECT_EQ(opened.store->state().waiting, 8);
    }
    start_server();
    auto opened = target_.open();
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->state().waiting, 0);
    // OFF-1 was written after U1 to U4, so by time it comes last.
    std::vector<std::string> units = numbered(1, 4);
    units.push_back("OFF-1");
    EXPECT_EQ(units_on_server(), units);
    const auto report = opened.store->report({});
    ASSERT_TRUE(report.value) << report.error;
    EXPECT_EQ(report.value->total.passed, 1) << "the offline serial arrived with its result";
}

// A spool waits for the server it was written for: another target is refused while rows wait
// (the same server named another way is not another target), and takes them only when told.
TEST_F(SpoolTest, ASpoolIsSentOnlyToTheTargetItWaitsFor) {
    // A second database on the same server, made now because the server is about to stop. It is
    // opened once with a separate spool, so target_'s spool stays out of it.
    const std::string other = pg_server().uri(fresh_pg_database());
    { auto made = Store::open(other, {.spool_path = (target_.dir() / "other-spool.db").string()}); ASSERT_TRUE(made.store); }
    stop_server();
    {
        auto opened = target_.open();
        ASSERT_TRUE(opened.store) << opened.error;
        ASSERT_TRUE(opened.store->start_session(bench_session()).ok());
        opened.store->append_event(event(kActionAdjust, "U1"), Result::Ok);
    }
    start_server();
    // The spool belongs to target_; the opens below pair it first with the other database, then
    // with its own under another name.
    const StoreOptions spool{.spool_path = target_.spool()};
    const StoreOpened refused = Store::open(other, spool);
    ASSERT_FALSE(refused.store);
    EXPECT_NE(refused.error.find("waits to be sent to"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;

    // The URI the spool was written for, as libpq's keywords: the same target, which takes it.
    const std::string database = target_.target().substr(std::string("postgresql:///").size(),
                                                         target_.target().find('?') - std::string("postgresql:///").size());
    // The database name is the text between the 14 characters of the URI's prefix and its question
    // mark, such as t42_1. libpq takes a host that is a directory as the place of a Unix socket,
    // so this names the same database as the URI.
    const StoreOpened same =
        Store::open("host=" + pg_server().socket_dir().string() + " dbname=" + database, spool);
    ASSERT_TRUE(same.store) << same.error;
    EXPECT_EQ(same.store->state().waiting, 0);
    EXPECT_EQ(units_on_server(), numbered(1, 1));

    // The open above emptied the spool, so a new row has to wait for target_ before there is
    // anything to take by force.
    stop_server();
    {
        auto opened = target_.open();
        ASSERT_TRUE(opened.store) << opened.error;
        ASSERT_TRUE(opened.store->start_session(bench_session()).ok());
        opened.store->append_event(event(kActionAdjust, "U2"), Result::Ok);
    }
    start_server();
    StoreOptions forced = spool;
    forced.take_spool = true;
    const StoreOpened taken = Store::open(other, forced);
    ASSERT_TRUE(taken.store) << taken.error;
    EXPECT_EQ(taken.store->state().waiting, 0);
    DatabaseOpened db = open_backend(other);
    const SqlResult r = db.db->exec("SELECT unit FROM events", {});
    ASSERT_TRUE(r.ok) << r.error;
    // Exactly one row: U2 was taken here by force, while U1 had already gone to the database it
    // was written for.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], std::optional<std::string>("U2"));
}

// A database that dies (SIGKILL) at a chosen point of a send to the server.
class DyingDatabase final : public Database {
public:
    // Takes ownership of the real connection. A die_at_insert of 0 never matches, since the count
    // is 1 at the first insert.
    DyingDatabase(std::unique_ptr<Database> inner, int die_at_insert, bool die_after_commit)
        : inner_(std::move(inner)), die_at_insert_(die_at_insert), die_after_commit_(die_after_commit) {}
    SqlResult exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        // The signal comes before the statement is passed on, so the chosen insert never reaches
        // the server. With 20, nineteen events have been sent.
        if (sql.starts_with("INSERT INTO events") && ++inserts_ == die_at_insert_) ::raise(SIGKILL);
        SqlResult r = inner_->exec(sql, params);
        // The server has committed by now, but the caller has not heard of it, so the spool cannot
        // have noted the rows as sent. Commits before the first event insert are let through.
        if (sql == "COMMIT" && die_after_commit_ && inserts_ > 0) ::raise(SIGKILL);
        return r;
    }
    bool table_exists(std::string_view name) override { return inner_->table_exists(name); }
    bool connected() const override { return inner_->connected(); }
    bool reconnect() override { return inner_->reconnect(); }
    // The locks and the dialect come from the real database, so the send runs the same SQL as it
    // would without the wrapper.
    const char* begin_write() const override { return inner_->begin_write(); }
    const char* schema_lock() const override { return inner_->schema_lock(); }
    const char* claims_lock() const override { return inner_->claims_lock(); }
    Dialect dialect() const override { return inner_->dialect(); }

private:
    std::unique_ptr<Database> inner_;
    int inserts_ = 0;
    int die_at_insert_;
    bool die_after_commit_;
};

struct Cut {
    const char* name;
    int die_at_insert;
    bool die_after_commit;
};

class SpoolKillTest : public SpoolTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(SpoolKillTest, ASendKilledMidwayLosesNothingAndDuplicatesNothing) {
    // Forty events put the cut at insert 20 in the middle of the send.
    constexpr int kEvents = 40;
    { auto made = target_.open(); ASSERT_TRUE(made.store) << made.error; }
    stop_server();
    {
        auto opened = target_.open();
        ASSERT_TRUE(opened.store) << opened.error;
        ASSERT_TRUE(opened.store->start_session(bench_session()).ok());
        for (int i = 1; i <= kEvents; ++i) opened.store->append_event(event(kActionAdjust, "U" + std::to_string(i)), Result::Ok);
    }
    start_server();
    const Cut cut = GetParam();
    // SIGKILL cannot be caught and would end the test program itself, so the send runs in a child.
    // The backend registered there exists only in the child's copy of memory, and the parent goes
    // on with the ordinary one.
    const int status = in_child([&] {
        register_backend({"dying-postgresql", [](std::string_view t) { return is_postgres_uri(t); },
                          [cut](const std::string& target, std::chrono::milliseconds deadline) {
                              DatabaseOpened real = open_postgres(target, deadline);
                              // A connection that could not be made is handed on as it is, with
                              // its error.
                              if (real.db) real.db = std::make_unique<DyingDatabase>(std::move(real.db), cut.die_at_insert,
                                                                                    cut.die_after_commit);
                              return real;
                          }});
        auto opened = target_.open();  // sends what waits at once
        // Reached only when the kill did not happen; the child then exits with 1 and the signal
        // check below fails.
        return false;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the send was not cut: " << status;
    const std::size_t on_server = units_on_server().size();
    // The events travel in one transaction: a kill before the commit leaves 0 on the server, a
    // kill after it 40. A number between would mean a send that was split.
    EXPECT_TRUE(on_server == 0 || on_server == static_cast<std::size_t>(kEvents)) << on_server << " of " << kEvents;

    auto opened = target_.open();
    ASSERT_TRUE(opened.store) << opened.error;
    // After the cut that follows the commit, the spool still holds rows the server already has.
    // This open must clear them without storing them twice, which the full list below checks.
    EXPECT_EQ(opened.store->state().waiting, 0);
    EXPECT_EQ(units_on_server(), numbered(1, kEvents));
}

INSTANTIATE_TEST_SUITE_P(Cuts, SpoolKillTest,
                         ::testing::Values(Cut{"AtTheFirstEvent", 1, false}, Cut{"HalfWay", 20, false},
                                           Cut{"AfterTheServerCommitted", 0, true}),
                         [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

}  // namespace
