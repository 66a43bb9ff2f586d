// What a unit's serial claim costs: reserve (the text and the number checked and claimed in
// one transaction that the stations take in turn) and finish, on a SQLite file and on
// PostgreSQL over its Unix socket, with 10^3 and 10^5 units passed before. The median and
// the 99th percentile of the reservation; the server is the benchmark's own, flushing every
// commit to the disk as a line's server does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "records/backends.h"
#include "records/schema.h"
#include "records/store.h"
#include "records_bench.h"
#include "support/pg_server.h"

namespace {

namespace fs = std::filesystem;
using namespace records;

constexpr const char* kProduct = "ABC:1234";

using records_bench::fresh_pg_database;
using records_bench::pg_uri;
using records_bench::scratch;

// n units passed before, each with its serial number, written straight into the tables.
bool fill(const std::string& target, const std::string& spool, std::int64_t n) {
    { StoreOpened made = Store::open(target, {.spool_path = spool}); if (!made.store) return false; }
    DatabaseOpened db = open_backend(target);
    if (!db.db || !db.db->exec(db.db->begin_write(), {}).ok) return false;
    const std::string t = "2026-05-04T08:00:00.000Z";
    const std::string session = "00000000-0000-4000-8000-000000000000";  // a uuid, as a server's column takes
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string serial = "P" + std::to_string(i);
        const std::string number = std::to_string(i + 1);
        if (!db.db->exec(insert_sql(kClaims), {serial, "1", serial, "M.SFD", "old", "op", session, t}).ok ||
            !db.db->exec(insert_sql(kClaimKeys), {serial, "1", std::string(kProduct), number}).ok ||
            !db.db->exec(insert_sql(kClaimResults), {serial, "1", std::string("passed"), std::nullopt, t}).ok)
            return false;
    }
    return db.db->exec("COMMIT", {}).ok;
}

void time_claims(benchmark::State& state, const std::string& target, const std::string& spool) {
    if (!fill(target, spool, state.range(0))) return state.SkipWithError("cannot fill");
    StoreOpened opened = Store::open(target, {.spool_path = spool});
    SessionInfo info;
    info.station = "bench";
    info.operator_name = "bench";
    info.program_version = "0";
    info.bus = "simulated";
    if (!opened.store || !opened.store->start_session(info).ok()) return state.SkipWithError("no session");
    std::vector<double> us;
    std::uint32_t n = 10000000;
    for (auto _ : state) {
        ReserveRequest r;
        r.serial = "N" + std::to_string(++n);
        r.product = kProduct;
        r.serial_number = n;
        const auto start = std::chrono::steady_clock::now();
        const Reservation claim = opened.store->reserve_serial(r);
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (claim.outcome != Reservation::Outcome::Reserved) return state.SkipWithError(claim.reason.c_str());
        state.SetIterationTime(took);
        us.push_back(took * 1e6);
        if (!opened.store->finish_serial(r.serial, claim.claim, ClaimResult::Passed).ok())
            return state.SkipWithError("finish refused");
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_ReserveSqlite(benchmark::State& state) {
    const std::string path = (scratch().dir / ("claims" + std::to_string(state.range(0)) + ".db")).string();
    fs::remove(path);
    time_claims(state, path, "");
}
BENCHMARK(BM_ReserveSqlite)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_ReservePostgres(benchmark::State& state) {
    if (pg_uri().empty()) return state.SkipWithError("no PostgreSQL server");
    time_claims(state, fresh_pg_database("bench_claims" + std::to_string(state.range(0))),
                (scratch().dir / ("spool" + std::to_string(state.range(0)) + ".db")).string());
}
BENCHMARK(BM_ReservePostgres)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
