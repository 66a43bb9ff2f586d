#pragma once
// What the records tests share: a fresh target of either backend (a SQLite file in a scratch
// directory, or a database of its own on the program's PostgreSQL server, with a spool file
// beside), a session to write in, and a clock the test sets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <functional>
#include <numeric>
#include <set>
#include <string>

#include "records/backends.h"
#include "records/pg_database.h"
#include "records/sqlite_database.h"
#include "records/stamps.h"
#include "records/target.h"
#include "records/store.h"
#include "support/pg_server.h"
#include "support/scratch_dir.h"

namespace records_test {

enum class BackendKind { Sqlite, Postgres };

inline std::string backend_name(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param == BackendKind::Sqlite ? "Sqlite" : "Postgres";
}

// A database of its own on the test server, so no case sees another's rows.
inline std::string fresh_pg_database() {
    static int counter = 0;
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    records::DatabaseOpened admin = records::open_postgres(pg_server().uri());
    EXPECT_TRUE(admin.db && admin.db->connected()) << admin.error;
    if (!admin.db) return "";
    const records::SqlResult r = admin.db->exec("CREATE DATABASE " + name, {});
    EXPECT_TRUE(r.ok) << r.error;
    return name;
}

// Events at set times: the clock starts at the given day and steps one second a reading.
struct SteppedTimes {
    std::chrono::system_clock::time_point t;
    std::string operator()() {
        t += std::chrono::seconds(1);
        return records::iso_utc(t);
    }
};

inline std::chrono::system_clock::time_point day(int y, unsigned m, unsigned d, int hour = 8) {
    return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours(hour);
}

// The process's zone for one case: TZ set, then put back as it was.
class InZone {
public:
    explicit InZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~InZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    std::optional<std::string> old_;
};

class Target {
public:
    explicit Target(BackendKind backend) : dir_("iicadj-records", ScratchDir::Enter::No) {
        spool_ = (dir_ / "spool.db").string();
        if (backend == BackendKind::Sqlite) {
            target_ = (dir_ / "records.db").string();
        } else {
            if (!pg_server().running()) {
                const std::string e = pg_server().start();
                EXPECT_TRUE(e.empty()) << e;
            }
            target_ = pg_server().uri(fresh_pg_database());
        }
    }
    const std::string& target() const { return target_; }
    const std::string& spool() const { return spool_; }
    const ScratchDir& dir() const { return dir_; }

    records::StoreOpened open(records::StoreOptions options = {}) const {
        options.spool_path = spool_;
        return records::Store::open(target_, std::move(options));
    }

private:
    ScratchDir dir_;
    std::string target_;
    std::string spool_;
};

inline records::SessionInfo bench_session(std::string station = "bench-1", std::string op = "ada") {
    records::SessionInfo s;
    s.station = std::move(station);
    s.operator_name = std::move(op);
    s.program_version = "0.1.0";
    s.bus = "simulated";
    s.model_file = "CM1234.SFD";
    s.model_sha256 = std::string(64, 'a');
    return s;
}

inline records::NewEvent event(std::string action, std::optional<std::string> unit = std::nullopt,
                               std::optional<std::string> model = std::nullopt,
                               nlohmann::json details = nlohmann::json::object()) {
    return {std::move(action), std::move(unit), std::move(model), std::move(details)};
}

// One try of a unit as the production line writes it: the claim, the intent with the unit's
// details, then (unless the try is cut off: no result) the outcome and the claim's result.
struct UnitTryIn {
    std::string serial;
    std::optional<records::ClaimResult> result;
    std::string reason;  // the verdict of a failed try
    bool rework = false;
    std::optional<std::uint32_t> number;
    std::string code;    // the serial when empty
    std::string model = "M";
};

inline records::Reservation unit_try(records::Store& store, const UnitTryIn& in) {
    const std::string code = in.code.empty() ? in.serial : in.code;
    const records::Reservation r =
        store.reserve_serial({.serial = in.serial, .unit = code, .model = in.model, .rework = in.rework});
    if (r.outcome != records::Reservation::Outcome::Reserved) return r;
    nlohmann::json details{{"code", code},
                           {"serial", in.number ? nlohmann::json(*in.number) : nlohmann::json()},
                           {"serial_text", in.serial},
                           {"rework", r.rework || in.rework},
                           {"claim", r.claim}};
    const records::EventWritten intent = store.begin_event({records::kActionUnit, code, in.model, details});
    EXPECT_TRUE(intent.ok()) << intent.error;
    if (!in.result) return r;
    const bool passed = *in.result == records::ClaimResult::Passed;
    details["verdict"] = passed ? "pass" : in.reason;
    if (!passed) details["reason"] = in.reason + ": the long story";
    EXPECT_TRUE(store.end_event(intent.id, passed ? records::Result::Ok : records::Result::Failed, details).ok());
    EXPECT_TRUE(store.finish_serial(in.serial, r.claim, *in.result, passed ? "" : in.reason).ok());
    return r;
}

// Runs body in a child process and gives its wait status; the child ends with 0 when body
// says true, 1 otherwise, and never returns into the test.
inline int in_child(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

inline bool exited_ok(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace records_test
