// The store's calls, each against both backends.
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

class StoreTest : public ::testing::TestWithParam<BackendKind> {
protected:
    std::unique_ptr<Store> open_store(StoreOptions options = {}) {
        StoreOpened opened = target_.open(std::move(options));
        EXPECT_TRUE(opened.store) << opened.error;
        return std::move(opened.store);
    }
    std::vector<EventRow> list(Store& store, const Filter& filter = {}) {
        auto got = store.list(filter);
        EXPECT_TRUE(got.value) << got.error;
        return got.value.value_or(std::vector<EventRow>{});
    }
    Target target_{GetParam()};
};

TEST_P(StoreTest, SessionAndItsEventsReadBackInOrderWithTheirFields) {
    std::string session_id, edid_id;
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schema_version(), kSchemaVersion);
        ASSERT_TRUE(store->start_session(bench_session()).ok());
        session_id = store->session_id();
        EXPECT_TRUE(looks_like_uuid(session_id));
        EXPECT_TRUE(store->append_event(event(kActionModelSelect, std::nullopt, "CM1234.SFD"), Result::Ok).ok());
        EXPECT_TRUE(store->append_event(event(kActionService, "U1", "CM1234.SFD", {{"command", "degauss"}}),
                                        Result::Refused)
                        .ok());
        const EventWritten edid = store->begin_event(event(kActionEdidWrite, "U1", "CM1234.SFD", {{"bytes", "00ff"}}));
        ASSERT_TRUE(edid.ok()) << edid.error;
        edid_id = edid.id;
        EXPECT_TRUE(store->end_event(edid.id, Result::Failed, {{"mismatches", 2}}).ok());
        EXPECT_FALSE(store->end_event(edid.id, Result::Incomplete).ok());
        EXPECT_TRUE(store->close().ok());
        EXPECT_FALSE(store->append_event(event(kActionAdjust), Result::Ok).ok()) << "no session after close";
    }
    auto store = open_store();
    const std::vector<EventRow> all = list(*store);
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].seq, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(all[i].session, session_id);
        EXPECT_EQ(all[i].station, "bench-1");
        EXPECT_EQ(all[i].operator_name, "ada");
        EXPECT_EQ(all[i].time.size(), 24u) << all[i].time;
        EXPECT_EQ(all[i].time.back(), 'Z');
    }
    EXPECT_EQ(all[0].action, kActionModelSelect);
    EXPECT_FALSE(all[0].unit);
    EXPECT_EQ(all[1].result, Result::Refused);
    EXPECT_EQ(all[1].details, (nlohmann::json{{"command", "degauss"}}));
    EXPECT_EQ(all[2].result, Result::Failed);
    EXPECT_EQ(all[2].details, (nlohmann::json{{"bytes", "00ff"}, {"mismatches", 2}})) << "intent and outcome joined";
    EXPECT_TRUE(all[2].finished);

    const auto found = store->find_event(edid_id);
    ASSERT_TRUE(found.value) << found.error;
    EXPECT_EQ(found.value->action, kActionEdidWrite);
    EXPECT_EQ(found.value->unit, std::optional<std::string>("U1"));
    EXPECT_FALSE(store->find_event(new_uuid()).value);

    const auto session = store->find_session(session_id);
    ASSERT_TRUE(session.value) << session.error;
    EXPECT_EQ(session.value->session.bus, "simulated");
    EXPECT_EQ(session.value->session.model_file, std::optional<std::string>("CM1234.SFD"));
    EXPECT_TRUE(session.value->session.ended) << "the end of the session is recorded";
    EXPECT_EQ(session.value->events.size(), 3u);
    EXPECT_FALSE(store->find_session(new_uuid()).value);
}

// A write that can leave the monitor half-done: the process dies between intent and outcome.
TEST_P(StoreTest, AnIntentWhoseProcessIsKilledReadsAsIncomplete) {
    const int status = in_child([&] {
        StoreOpened opened = target_.open();
        if (!opened.store || !opened.store->start_session(bench_session()).ok()) return false;
        if (!opened.store->begin_event(event(kActionEdidWrite, "U7", std::nullopt, {{"bytes", 128}})).ok()) return false;
        ::raise(SIGKILL);
        return false;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto store = open_store();
    const auto all = list(*store, {.unit = "U7"});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].result, Result::Incomplete);
    EXPECT_EQ(all[0].details["bytes"], 128);
    const auto session = store->find_session(all[0].session);
    ASSERT_TRUE(session.value);
    EXPECT_FALSE(session.value->session.ended);
}

TEST_P(StoreTest, FiltersNarrowTheListing) {
    {
        auto a = open_store({.now = SteppedTimes{day(2026, 3, 1)}});
        ASSERT_TRUE(a->start_session(bench_session("bench-1")).ok());
        a->append_event(event(kActionAdjust, "U1", "A.SFD"), Result::Ok);
        a->append_event(event(kActionAdjust, "U2", "B.SFD"), Result::Ok);
        auto b = open_store({.now = SteppedTimes{day(2026, 3, 2)}});
        ASSERT_TRUE(b->start_session(bench_session("bench-2")).ok());
        b->append_event(event(kActionVcpSet, "U1", "B.SFD"), Result::Ok);
        b->append_event(event(kActionVcpSet, "U3", "A.SFD"), Result::Ok);
    }
    auto store = open_store();
    struct Case {
        Filter filter;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        {{}, {"U1", "U2", "U1", "U3"}},
        {{.unit = "U1"}, {"U1", "U1"}},
        {{.model = "A.SFD"}, {"U1", "U3"}},
        {{.station = "bench-2"}, {"U1", "U3"}},
        {{.since = "2026-03-02"}, {"U1", "U3"}},
        {{.until = "2026-03-01"}, {"U1", "U2"}},
        {{.since = "2026-03-01T08:00:03Z", .until = "2026-03-02T08:00:02"}, {"U2", "U1"}},
        {{.unit = "U1", .station = "bench-1"}, {"U1"}},
        {{.unit = "nobody"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> units;
        for (const EventRow& e : list(*store, c.filter)) units.push_back(e.unit.value_or("-"));
        EXPECT_EQ(units, c.units) << "unit " << c.filter.unit.value_or("") << " model " << c.filter.model.value_or("")
                                  << " station " << c.filter.station.value_or("") << " since "
                                  << c.filter.since.value_or("") << " until " << c.filter.until.value_or("");
    }
    const auto bad = store->list({.since = "yesterday"});
    EXPECT_FALSE(bad.value);
    EXPECT_NE(bad.error.find("yesterday"), std::string::npos);
}

// A listing longer than a page, its events in two sessions all stamped in one millisecond:
// each is given once, in order, and a reader that stops is given no more.
TEST_P(StoreTest, AListingReadInPagesGivesEveryEventOnceInOrder) {
    constexpr int kPerSession = 1100;
    {
        const auto same_time = [] { return std::string("2026-04-01T08:00:00.000Z"); };
        auto a = open_store({.now = same_time});
        auto b = open_store({.now = same_time});
        ASSERT_TRUE(a->start_session(bench_session("a")).ok());
        ASSERT_TRUE(b->start_session(bench_session("b")).ok());
        for (int i = 0; i < kPerSession; ++i) {
            ASSERT_TRUE(a->append_event(event(kActionAdjust, "A" + std::to_string(i)), Result::Ok).ok());
            ASSERT_TRUE(b->append_event(event(kActionAdjust, "B" + std::to_string(i)), Result::Ok).ok());
        }
    }
    auto store = open_store();
    std::vector<std::pair<std::string, std::int64_t>> seen;
    ASSERT_TRUE(store->each_event({}, [&seen](const EventRow& e) {
                         seen.emplace_back(e.session, e.seq);
                         return true;
                     }).ok());
    ASSERT_EQ(seen.size(), 2u * kPerSession);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    std::size_t given = 0;
    ASSERT_TRUE(store->each_event({.station = "b"}, [&given](const EventRow& e) {
                         EXPECT_EQ(e.station, "b");
                         return ++given < 1050;
                     }).ok());
    EXPECT_EQ(given, 1050u);
}

TEST_P(StoreTest, HostileTextIsStoredAndReadBackAsItWas) {
    using namespace std::string_literals;
    const std::vector<std::string> texts = {
        "O'Brien \"quoted\"; DROP TABLE events; --",
        "nul\0inside"s,
        "\0"s,
        "\x01" "starts with the marker",
        "bytes \xff\xfe not UTF-8",
        "semi;colon,comma\r\nnew line",
        "Grüße ★",
    };
    {
        auto store = open_store();
        SessionInfo s = bench_session(texts[0], texts[1]);
        ASSERT_TRUE(store->start_session(s).ok());
        for (const std::string& t : texts)
            ASSERT_TRUE(store->append_event(event(kActionModelSave, t, t, {{"title", t}}), Result::Ok).ok()) << t;
    }
    auto store = open_store();
    const auto all = list(*store);
    ASSERT_EQ(all.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(all[i].unit, std::optional<std::string>(texts[i])) << i;
        EXPECT_EQ(all[i].model, std::optional<std::string>(texts[i])) << i;
        EXPECT_EQ(all[i].station, texts[0]);
        EXPECT_EQ(all[i].operator_name, texts[1]);
        const auto found = list(*store, {.unit = texts[i]});
        ASSERT_EQ(found.size(), 1u) << "a filter finds the hostile unit code " << i;
        EXPECT_EQ(found[0].id, all[i].id);
    }
    // JSON holds a NUL as \u0000; only bytes that are not UTF-8 cannot be JSON text.
    EXPECT_EQ(all[1].details["title"], texts[1]);
    EXPECT_EQ(all[0].details["title"], texts[0]);
    EXPECT_EQ(all[4].details["title"], "bytes \xEF\xBF\xBD\xEF\xBF\xBD not UTF-8");
}

TEST_P(StoreTest, ANewerSchemaIsRefusedWithTheReason) {
    {
        auto store = open_store();
        ASSERT_TRUE(store);
    }
    DatabaseOpened raw = open_backend(target_.target());
    ASSERT_TRUE(raw.db) << raw.error;
    ASSERT_TRUE(raw.db->exec("INSERT INTO schema_version (version) VALUES (99)", {}).ok);
    const StoreOpened again = target_.open();
    EXPECT_FALSE(again.store);
    EXPECT_NE(again.error.find("schema version 99, newer than this program's " + std::to_string(kSchemaVersion)), std::string::npos) << again.error;
    EXPECT_EQ(again.error.find('\n'), std::string::npos);
}

TEST_P(StoreTest, ASerialIsReservedOnceAndAPassedOneOnlyForARework) {
    auto store = open_store({.now = SteppedTimes{day(2026, 5, 4)}});
    ASSERT_TRUE(store->start_session(bench_session("line-3")).ok());
    const Reservation first = store->reserve_serial({.serial = "A1001", .unit = "CODE-A1001", .model = "M.SFD"});
    ASSERT_EQ(first.outcome, Reservation::Outcome::Reserved) << first.reason;
    EXPECT_EQ(first.claim, 1);
    EXPECT_FALSE(first.rework);

    // The same session's claim is of a unit that ended: taken up as a rework.
    const Reservation taken_up = store->reserve_serial({.serial = "A1001"});
    ASSERT_EQ(taken_up.outcome, Reservation::Outcome::Reserved) << taken_up.reason;
    EXPECT_EQ(taken_up.claim, 2);
    EXPECT_TRUE(taken_up.rework);

    ASSERT_TRUE(store->finish_serial("A1001", taken_up.claim, ClaimResult::Passed).ok());
    const Reservation again = store->reserve_serial({.serial = "A1001"});
    EXPECT_EQ(again.outcome, Reservation::Outcome::Taken);
    EXPECT_EQ(again.reason, "serial A1001 already passed on 2026-05-04 at line-3");
    EXPECT_EQ(again.held_result, ClaimResult::Passed);

    const Reservation rework = store->reserve_serial({.serial = "A1001", .rework = true});
    ASSERT_EQ(rework.outcome, Reservation::Outcome::Reserved) << rework.reason;
    EXPECT_EQ(rework.claim, 3);
    EXPECT_TRUE(rework.rework);

    // A failed unit is tried again without asking; the retry counts as a rework.
    const Reservation other = store->reserve_serial({.serial = "B2002"});
    ASSERT_TRUE(store->finish_serial("B2002", other.claim, ClaimResult::Failed, "verify").ok());
    const Reservation retry = store->reserve_serial({.serial = "B2002"});
    EXPECT_EQ(retry.outcome, Reservation::Outcome::Reserved);
    EXPECT_TRUE(retry.rework);
}

TEST_P(StoreTest, TheReportCountsUnitsPassesReworksAndFailuresByGroup) {
    struct Unit {
        const char* station;
        const char* serial;
        std::optional<ClaimResult> result;
        const char* reason;
        bool rework;
    };
    const Unit units[] = {
        {"line-1", "S1", ClaimResult::Passed, "", false},
        {"line-1", "S2", ClaimResult::Failed, "verify", false},
        {"line-1", "S2", ClaimResult::Passed, "", false},  // the retry of the failed one
        {"line-2", "S3", ClaimResult::Failed, "no answer", false},
        {"line-2", "S4", ClaimResult::Failed, "verify", false},
        {"line-2", "S1", ClaimResult::Passed, "", true},   // a rework of a passed unit
        {"line-2", "S5", std::nullopt, "", false},         // cut off: intent without outcome
    };
    {
        auto old = open_store({.now = SteppedTimes{day(2026, 1, 1)}});
        ASSERT_TRUE(old->start_session(bench_session("line-9")).ok());
        unit_try(*old, {.serial = "OLD", .result = ClaimResult::Passed});
    }
    const auto clock = std::make_shared<SteppedTimes>(SteppedTimes{day(2026, 2, 2)});
    for (const Unit& u : units) {
        auto store = open_store({.now = [clock] { return (*clock)(); }});
        ASSERT_TRUE(store->start_session(bench_session(u.station)).ok());
        const Reservation r =
            unit_try(*store, {.serial = u.serial, .result = u.result, .reason = u.reason, .rework = u.rework});
        ASSERT_EQ(r.outcome, Reservation::Outcome::Reserved) << u.serial << ": " << r.reason;
    }
    auto store = open_store();
    const auto by_station = store->report({.since = "2026-02-01", .by = ReportBy::Station, .zone = Zone::Utc});
    ASSERT_TRUE(by_station.value) << by_station.error;
    const ReportCounts& t = by_station.value->total;
    EXPECT_EQ(t.units, 5);
    EXPECT_EQ(t.first_pass, 1) << "S1";
    EXPECT_EQ(t.rework_passes, 1) << "S2; the rework of S1 passes no new unit";
    EXPECT_EQ(t.passed, 2);
    EXPECT_EQ(t.failed, 3) << "S3, S4 and the cut-off S5";
    EXPECT_EQ(t.tries, 7);
    EXPECT_EQ(t.reworks, 2);
    EXPECT_DOUBLE_EQ(t.first_pass_yield(), 0.2);
    using Failures = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(t.failures, (Failures{{"verify", 2}, {"cut off", 1}, {"no answer", 1}}));
    ASSERT_EQ(by_station.value->groups.size(), 2u);
    const ReportCounts& line1 = by_station.value->groups[0];
    const ReportCounts& line2 = by_station.value->groups[1];
    EXPECT_EQ(line1.key, "line-1");
    EXPECT_EQ(line1.units, 2);
    EXPECT_EQ(line1.reworks, 1);
    EXPECT_EQ(line2.key, "line-2");
    EXPECT_EQ(line2.units, 4) << "S1 is first seen here, as a rework";
    EXPECT_EQ(line2.rework_passes, 1);
    EXPECT_EQ(line2.failures, (Failures{{"cut off", 1}, {"no answer", 1}, {"verify", 1}}));
    for (const ReportCounts& c : {t, line1, line2}) {
        EXPECT_EQ(c.first_pass + c.rework_passes + c.failed, c.units) << c.key;
        for (const std::int64_t column : {c.passed, c.failed, c.first_pass, c.rework_passes})
            EXPECT_LE(column, c.units) << c.key;
    }

    const std::vector<UnitTry>& failed = by_station.value->failed_units;
    ASSERT_EQ(failed.size(), 4u);
    EXPECT_EQ(failed[0].serial_text, "S2");
    EXPECT_EQ(failed[0].station, "line-1");
    EXPECT_EQ(failed[0].operator_name, "ada");
    EXPECT_EQ(failed[0].code, "S2");
    EXPECT_EQ(failed[0].reason, "verify");
    EXPECT_EQ(failed[0].detail, "verify: the long story");
    EXPECT_EQ(failed[3].serial_text, "S5");
    EXPECT_EQ(failed[3].reason, kCutOff);
    EXPECT_NE(failed[3].detail, "");
    EXPECT_TRUE(by_station.value->duplicates.empty()) << "a rework is the same unit";

    const auto by_day = store->report({.by = ReportBy::Day, .zone = Zone::Utc});
    ASSERT_TRUE(by_day.value) << by_day.error;
    ASSERT_EQ(by_day.value->groups.size(), 2u);
    EXPECT_EQ(by_day.value->groups[0].key, "2026-01-01");
    EXPECT_EQ(by_day.value->total.units, 6);
    const auto by_hour = store->report({.since = "2026-02-01", .by = ReportBy::Hour, .zone = Zone::Utc});
    ASSERT_TRUE(by_hour.value);
    ASSERT_EQ(by_hour.value->groups.size(), 1u);
    EXPECT_EQ(by_hour.value->groups[0].key, "2026-02-02T08:00");
    const auto until = store->report({.until = "2026-01-31", .zone = Zone::Utc});
    ASSERT_TRUE(until.value);
    EXPECT_EQ(until.value->total.units, 1);
    EXPECT_FALSE(store->report({.since = "02/02/2026"}).value);
}

// Hours and days are the local zone's, and a period without a zone is local time too.
TEST_P(StoreTest, TheReportGroupsByLocalTimeUnlessAskedForUtc) {
    const InZone kolkata("Asia/Kolkata");  // UTC+05:30 all year
    {
        auto store = open_store({.now = SteppedTimes{day(2026, 2, 2, 18)}});  // 23:30 local
        ASSERT_TRUE(store->start_session(bench_session()).ok());
        for (const char* serial : {"K1", "K2"}) unit_try(*store, {.serial = serial, .result = ClaimResult::Passed});
    }
    auto store = open_store();
    const auto local = store->report({.by = ReportBy::Day});
    ASSERT_TRUE(local.value) << local.error;
    ASSERT_EQ(local.value->groups.size(), 1u);
    EXPECT_EQ(local.value->groups[0].key, "2026-02-02");
    const auto hours = store->report({.by = ReportBy::Hour});
    ASSERT_TRUE(hours.value);
    EXPECT_EQ(hours.value->groups[0].key, "2026-02-02T23:00");
    const auto utc = store->report({.by = ReportBy::Hour, .zone = Zone::Utc});
    ASSERT_TRUE(utc.value);
    EXPECT_EQ(utc.value->groups[0].key, "2026-02-02T18:00");
    EXPECT_EQ(store->report({.since = "2026-02-03"}).value->total.units, 0) << "local midnight is 18:30 UTC";
    EXPECT_EQ(store->report({.since = "2026-02-03", .zone = Zone::Utc}).value->total.units, 0);
    EXPECT_EQ(store->report({.since = "2026-02-02 23:00"}).value->total.units, 2);
    EXPECT_EQ(store->report({.since = "2026-02-02 23:00"}).value->since,
              std::optional<std::string>("2026-02-02T17:30:00.000Z"));
}

// Two serials passed on two monitors each: one text scanned on two codes, and one number under
// two texts that a PC reads alike; a serial number above 2^31 among them, as EDIDs carry.
TEST_P(StoreTest, TheReportListsSerialsPassedOnTwoUnits) {
    {
        auto store = open_store({.now = SteppedTimes{day(2026, 2, 2)}});
        ASSERT_TRUE(store->start_session(bench_session("line-1")).ok());
        unit_try(*store, {.serial = "1000 003", .result = ClaimResult::Passed, .number = 1000003});
        unit_try(*store, {.serial = "01000003", .result = ClaimResult::Passed, .number = 1000003});
        unit_try(*store, {.serial = "A7", .result = ClaimResult::Passed, .number = 7, .code = "L-A7-1"});
        unit_try(*store, {.serial = "A7", .result = ClaimResult::Passed, .rework = true, .number = 7, .code = "L-A7-2"});
        unit_try(*store, {.serial = "B8", .result = ClaimResult::Passed, .number = 8});
        unit_try(*store, {.serial = "B8", .result = ClaimResult::Passed, .rework = true, .number = 8});
        unit_try(*store, {.serial = "4000000000", .result = ClaimResult::Passed, .number = 4000000000u});
        unit_try(*store, {.serial = "4 000000000", .result = ClaimResult::Passed, .number = 4000000000u});
    }
    auto store = open_store();
    const auto report = store->report({.zone = Zone::Utc});
    ASSERT_TRUE(report.value) << report.error;
    const std::vector<Duplicate>& d = report.value->duplicates;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].serial_text, std::optional<std::string>("A7"));
    ASSERT_EQ(d[0].passes.size(), 2u);
    EXPECT_EQ(d[0].passes[1].code, "L-A7-2");
    EXPECT_EQ(d[1].serial_number, std::optional<std::int64_t>(1000003));
    ASSERT_EQ(d[1].passes.size(), 2u);
    EXPECT_EQ(d[1].passes[0].serial_text, "1000 003");
    EXPECT_EQ(d[1].passes[1].serial_text, "01000003");
    EXPECT_EQ(d[2].serial_number, std::optional<std::int64_t>(4000000000));
    ASSERT_EQ(d[2].passes.size(), 2u);
    EXPECT_TRUE(store->report({.since = "2026-02-03", .zone = Zone::Utc}).value->duplicates.empty())
        << "none of the passes lies in the period";
    EXPECT_TRUE(store->report({.until = "2026-02-01", .zone = Zone::Utc}).value->duplicates.empty());
    EXPECT_EQ(store->report({.since = "2026-02-02T08:00:05", .until = "2026-02-02T08:00:10", .zone = Zone::Utc})
                  .value->duplicates.size(),
              1u)
        << "the second pass of 1000003 lies in the period, the first before it; A7's both before";
}

// Two processes claim each serial at the same moment: exactly one of them gets it.
TEST_P(StoreTest, OfTwoStationsReservingOneSerialAtOnceExactlyOneWins) {
    { auto made = open_store(); }
    constexpr int kSerials = 20;
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    std::vector<pid_t> children;
    for (int station = 0; station < 2; ++station) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe_fds[1]);
            StoreOpened opened = target_.open();
            if (!opened.store || !opened.store->start_session(bench_session("st" + std::to_string(station))).ok())
                ::_exit(2);
            char go = 0;
            if (::read(pipe_fds[0], &go, 1) != 1) ::_exit(3);  // both start together
            int won = 0;
            for (int s = 0; s < kSerials; ++s) {
                const Reservation r = unit_try(*opened.store, {.serial = "R" + std::to_string(s), .result = ClaimResult::Passed});
                if (r.outcome == Reservation::Outcome::Reserved) ++won;
                else if (r.outcome != Reservation::Outcome::Taken) ::_exit(4);
            }
            opened.store.reset();
            ::_exit(won > 100 ? 100 : 10 + won);
        }
        children.push_back(pid);
    }
    ::close(pipe_fds[0]);
    const char go[2] = {1, 1};
    ASSERT_EQ(::write(pipe_fds[1], go, 2), 2);
    ::close(pipe_fds[1]);
    int total_won = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 10) << status;
        total_won += WEXITSTATUS(status) - 10;
    }
    EXPECT_EQ(total_won, kSerials);
    auto store = open_store();
    const auto report = store->report({});
    ASSERT_TRUE(report.value);
    EXPECT_EQ(report.value->total.units, kSerials);
    EXPECT_EQ(report.value->total.reworks, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(BackendKind::Sqlite, BackendKind::Postgres), backend_name);

}  // namespace
