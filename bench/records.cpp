// What keeping records costs: one event written to a SQLite file (on the disk of the current
// directory: run from the build tree), to PostgreSQL over its Unix socket, and to the spool of
// a server that is away, each with its median and 99th percentile; and a listing by unit at
// 10^3, 10^5 and 10^6 events, which the index on the unit keeps flat. The PostgreSQL server is
// the benchmark's own, made in a scratch directory as the tests make theirs, but flushing
// every commit to the disk as a line's server does. And a whole listing, read in pages, at
// 10^4, 10^5 and 10^6 events on both.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "records/backends.h"
#include "records/schema.h"
#include "records/stamps.h"
#include "records/store.h"
#include "records_bench.h"
#include "support/pg_server.h"

namespace {

namespace fs = std::filesystem;
using namespace records;

using records_bench::fresh_pg_database;
using records_bench::pg_uri;
using records_bench::scratch;

SessionInfo session() {
    SessionInfo s;
    s.station = "bench";
    s.operator_name = "bench";
    s.program_version = "0";
    s.bus = "simulated";
    return s;
}

// Times each event on its own and reports the median and the 99th percentile.
void time_events(benchmark::State& state, const std::string& target, StoreOptions options) {
    StoreOpened opened = Store::open(target, std::move(options));
    if (!opened.store || !opened.store->start_session(session()).ok()) {
        state.SkipWithError(opened.error.empty() ? "no session" : opened.error.c_str());
        return;
    }
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        std::string unit(1, 'U');
        unit += std::to_string(n % 100);
        NewEvent e{kActionAdjust, unit, "CM1234.SFD", {{"item", "H-SIZE"}, {"value", n}}};
        ++n;
        const auto start = std::chrono::steady_clock::now();
        const EventWritten w = opened.store->append_event(e, Result::Ok);
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!w.ok()) {
            state.SkipWithError(w.error.c_str());
            break;
        }
        state.SetIterationTime(took);
        us.push_back(took * 1e6);
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["waiting"] = static_cast<double>(opened.store->state().waiting);
}

void BM_EventSqlite(benchmark::State& state) {
    const std::string path = (scratch().dir / "event.db").string();
    fs::remove(path);
    time_events(state, path, {});
}
BENCHMARK(BM_EventSqlite)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_EventPostgres(benchmark::State& state) {
    if (pg_uri().empty()) return state.SkipWithError("no PostgreSQL server");
    time_events(state, fresh_pg_database("bench_event"), {.spool_path = (scratch().dir / "spool-pg.db").string()});
}
BENCHMARK(BM_EventPostgres)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A server that is away: a socket directory where none listens. Each event goes to the spool.
void BM_EventSpool(benchmark::State& state) {
    const fs::path away = scratch().dir / "nowhere";
    fs::create_directories(away);
    const std::string spool = (scratch().dir / "spool-away.db").string();
    fs::remove(spool);
    time_events(state, "postgresql:///records?host=" + away.string(),
                {.spool_path = spool, .retry_interval = std::chrono::hours(1)});
}
BENCHMARK(BM_EventSpool)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The one session the filled tables' events belong to.
constexpr const char* kFilledSession = "00000000-0000-4000-8000-000000000001";

// Events of 10 per unit, written straight into the table in one transaction.
bool fill_sqlite(Database& db, std::int64_t events) {
    if (!db.exec("BEGIN", {}).ok) return false;
    db.exec(insert_sql(kSessions), {kFilledSession, "2026-01-01T00:00:00.000Z", "bench", "bench", "0", "sim",
                                     std::nullopt, std::nullopt});
    const auto t0 = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1};
    for (std::int64_t i = 0; i < events; ++i) {
        const std::string t = iso_utc(std::chrono::system_clock::time_point{t0 + std::chrono::seconds(i)});
        std::string unit(1, 'U');
        unit += std::to_string(i / 10);
        db.exec(insert_sql(kEvents), {new_uuid(), kFilledSession, std::to_string(i + 1), t, unit,
                                      "CM1234.SFD", "adjust", "ok", "{\"value\":1}"});
    }
    return db.exec("COMMIT", {}).ok;
}

bool fill_postgres(Database& db, std::int64_t events) {
    db.exec(insert_sql(kSessions), {kFilledSession, "2026-01-01T00:00:00.000Z", "bench", "bench", "0", "sim",
                                     std::nullopt, std::nullopt});
    return db.exec("INSERT INTO events (id, session, seq, time, unit, model, action, result, details)"
                   " SELECT md5(i::text)::uuid, $2::uuid, i,"
                   " (timestamp '2026-01-01' + i * interval '1 second') AT TIME ZONE 'UTC', 'U' || ((i - 1) / 10), 'CM1234.SFD', 'adjust', 'ok', '{\"value\":1}'::jsonb"
                   " FROM generate_series(1, $1::integer) AS i",
                   {std::to_string(events), kFilledSession})
               .ok &&
           db.exec("ANALYZE events", {}).ok;
}

void list_by_unit(benchmark::State& state, const std::string& target, StoreOptions options) {
    StoreOpened opened = Store::open(target, std::move(options));
    if (!opened.store) return state.SkipWithError(opened.error.c_str());
    std::string unit(1, 'U');
    unit += std::to_string(state.range(0) / 20);  // one in the middle
    for (auto _ : state) {
        const auto got = opened.store->list({.unit = unit});
        if (!got.value || got.value->size() != 10) return state.SkipWithError("not the ten events of the unit");
        benchmark::DoNotOptimize(got.value->data());
    }
}

void BM_ListUnitSqlite(benchmark::State& state) {
    const std::string path = (scratch().dir / ("list" + std::to_string(state.range(0)) + ".db")).string();
    if (!fs::exists(path)) {
        { StoreOpened made = Store::open(path); if (!made.store) return state.SkipWithError(made.error.c_str()); }
        DatabaseOpened db = open_backend(path);
        if (!db.db || !fill_sqlite(*db.db, state.range(0))) return state.SkipWithError("cannot fill");
    }
    list_by_unit(state, path, {});
}
BENCHMARK(BM_ListUnitSqlite)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ListUnitPostgres(benchmark::State& state) {
    if (pg_uri().empty()) return state.SkipWithError("no PostgreSQL server");
    const std::string uri = fresh_pg_database("bench_list" + std::to_string(state.range(0)));
    const std::string spool = (scratch().dir / "spool-list.db").string();
    { StoreOpened made = Store::open(uri, {.spool_path = spool}); if (!made.store) return state.SkipWithError(made.error.c_str()); }
    DatabaseOpened db = open_backend(uri);
    if (!db.db || !fill_postgres(*db.db, state.range(0))) return state.SkipWithError("cannot fill");
    list_by_unit(state, uri, {.spool_path = spool});
}
BENCHMARK(BM_ListUnitPostgres)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Every event, read in pages as records list reads them (the command's peak memory and its
// time with the printing are in records_listing.sh).
void list_all(benchmark::State& state, const std::string& target, StoreOptions options) {
    StoreOpened opened = Store::open(target, std::move(options));
    if (!opened.store) return state.SkipWithError(opened.error.c_str());
    for (auto _ : state) {
        std::int64_t n = 0;
        const Status s = opened.store->each_event({}, [&n](const EventRow& e) {
            benchmark::DoNotOptimize(e.id.data());
            return ++n > 0;
        });
        if (!s.ok() || n != state.range(0)) return state.SkipWithError("not every event");
    }
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ListAllSqlite(benchmark::State& state) {
    const std::string path = (scratch().dir / ("all" + std::to_string(state.range(0)) + ".db")).string();
    if (!fs::exists(path)) {
        { StoreOpened made = Store::open(path); if (!made.store) return state.SkipWithError(made.error.c_str()); }
        DatabaseOpened db = open_backend(path);
        if (!db.db || !fill_sqlite(*db.db, state.range(0))) return state.SkipWithError("cannot fill");
    }
    list_all(state, path, {});
}
BENCHMARK(BM_ListAllSqlite)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ListAllPostgres(benchmark::State& state) {
    if (pg_uri().empty()) return state.SkipWithError("no PostgreSQL server");
    const std::string uri = fresh_pg_database("bench_all" + std::to_string(state.range(0)));
    const std::string spool = (scratch().dir / "spool-all.db").string();
    { StoreOpened made = Store::open(uri, {.spool_path = spool}); if (!made.store) return state.SkipWithError(made.error.c_str()); }
    DatabaseOpened db = open_backend(uri);
    if (!db.db || !fill_postgres(*db.db, state.range(0))) return state.SkipWithError("cannot fill");
    list_all(state, uri, {.spool_path = spool});
}
BENCHMARK(BM_ListAllPostgres)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

// The server is stopped and its directory removed when the program ends.
BENCHMARK_MAIN();
