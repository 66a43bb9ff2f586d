// Many processes writing to one target at once: every event there once, each session's
// sequence whole.
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

// One case of the test. The processes multiply the load: 16 writers with 25 events each must leave
// 400 rows, 4 writers must leave 100.
struct Writers {
    BackendKind backend;
    int processes;
};

class ConcurrentWritersTest : public ::testing::TestWithParam<Writers> {};

TEST_P(ConcurrentWritersTest, EveryEventIsThereOnceAndEverySequenceIsWhole) {
    constexpr int kEvents = 25;
    // The target is built, opened once and its store destroyed again before the first fork, so no
    // child inherits an open store from the parent.
    const Target target(GetParam().backend);
    { const StoreOpened made = target.open(); ASSERT_TRUE(made.store) << made.error; }
    std::vector<pid_t> children;
    for (int w = 0; w < GetParam().processes; ++w) {
        // The child must never return into the test runner. It leaves by _exit, which also skips
        // the destructor of the target it shares with the parent.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Each writer makes its own spool beside, so none of them waits on another's.
            StoreOptions options;
            options.spool_path = (target.dir() / ("spool" + std::to_string(w) + ".db")).string();
            StoreOpened opened = Store::open(target.target(), options);
            if (!opened.store || !opened.store->start_session(bench_session("w" + std::to_string(w))).ok()) ::_exit(2);
            for (int i = 0; i < kEvents; ++i) {
                const auto written = opened.store->append_event(
                    event(kActionAdjust, "w" + std::to_string(w), std::nullopt, {{"n", i}}), Result::Ok);
                // An append can succeed with its event merely waiting in the spool, so the writer
                // also insists on being online.
                if (!written.ok() || !opened.store->state().online) ::_exit(3);
            }
            // _exit runs no destructors, so the store is destroyed by hand first.
            opened.store.reset();
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Every writer is reaped before the reader opens, so the listing can't miss events still on
    // their way.
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(exited_ok(status)) << "a writer ended with " << status;
    }
    StoreOpened reader = target.open();
    ASSERT_TRUE(reader.store) << reader.error;
    const auto all = reader.store->list({});
    ASSERT_TRUE(all.value) << all.error;
    EXPECT_EQ(all.value->size(), static_cast<std::size_t>(GetParam().processes * kEvents));
    // Kept in listing order and not sorted, so the comparison below catches a wrong order as well
    // as a gap or a repeat.
    std::map<std::string, std::vector<std::int64_t>> seqs;  // by session, as listed
    // A set, so a repeated number can't stand in for a lost one: 25 entries mean that all of 0 to
    // 24 arrived.
    std::map<std::string, std::set<int>> numbers;          // by writer
    std::set<std::string> ids;
    for (const EventRow& e : *all.value) {
        seqs[e.session].push_back(e.seq);
        numbers[e.unit.value_or("")].insert(e.details["n"].get<int>());
        ids.insert(e.id);
    }
    EXPECT_EQ(ids.size(), all.value->size());
    EXPECT_EQ(seqs.size(), static_cast<std::size_t>(GetParam().processes));
    // Becomes 1, 2, ... 25, the exact sequence each session must show however the writers
    // interleaved.
    std::vector<std::int64_t> whole(kEvents);
    std::iota(whole.begin(), whole.end(), 1);
    for (const auto& [session, s] : seqs) EXPECT_EQ(s, whole) << session;
    for (const auto& [unit, n] : numbers) EXPECT_EQ(n.size(), static_cast<std::size_t>(kEvents)) << unit;
}

INSTANTIATE_TEST_SUITE_P(Targets, ConcurrentWritersTest,
                         ::testing::Values(Writers{BackendKind::Postgres, 16}, Writers{BackendKind::Sqlite, 4}),
                         [](const ::testing::TestParamInfo<Writers>& info) {
                             return std::string(info.param.backend == BackendKind::Sqlite ? "Sqlite" : "Postgres") +
                                    std::to_string(info.param.processes);
                         });

}  // namespace
