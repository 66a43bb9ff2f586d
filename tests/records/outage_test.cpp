// What the shipped program does when its records cannot be written or their server stops
// answering: a write whose intent cannot be stored never starts (the simulated monitor's
// state file shows it untouched), a record of what was done that cannot be kept anywhere
// ends the run with status 2, a record the server refuses waits in the spool, and a link cut
// under a command (a forwarder that stops carrying, the connection left open) makes the
// records offline after the deadline instead of hanging.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "records_fixture.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "support/tcp_forwarder.h"

namespace {

using namespace records;
using namespace records_test;
namespace fs = std::filesystem;

constexpr const char* kRefusedLine = "records cannot be written: nothing sent to the monitor";
constexpr int kRunLimitS = 60;  // a run still going after this is a hang: the alarm ends it

struct Ran {
    int status = -1;
    bool hung = false;  // ended by the alarm
    std::string out;
    std::string err;
    double seconds = 0;
};

// Reads both pipes to their ends.
void read_all(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::vector<pollfd> fds{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_ends = 2;
    while (open_ends > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_ends;
            } else {
                (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
}

// The shipped program in dir, on the simulated monitor kept in monitor.state. file_limit:
// the most bytes any file may grow to (RLIMIT_FSIZE), as on a full disk.
Ran run_iicadj(const fs::path& dir, const std::vector<std::string>& args, std::optional<rlim_t> file_limit = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (file_limit) {
            const rlimit limit{*file_limit, *file_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG, as on a full disk
        }
        ::alarm(kRunLimitS);
        std::vector<std::string> words{"iicadj", "--simulate", "--monitor-state", "monitor.state"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(IICADJ_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Ran ran;
    read_all(out[0], err[0], ran.out, ran.err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.hung = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// The lines of a run's stderr that speak of the records: the one line a problem is said in.
long records_lines(const std::string& err) {
    long n = 0;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size());
        n += err.substr(at, end - at).find("records") != std::string::npos;
        at = end + 1;
    }
    return n;
}

std::string read_file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of one table of a SQLite file (a records file or a spool).
std::int64_t rows_in(const fs::path& file, const char* table) {
    DatabaseOpened db = open_sqlite(file.string());
    if (!db.db) return -1;
    const SqlResult r = db.db->exec(std::string("SELECT count(*) FROM ") + table, {});
    return r.ok && !r.rows.empty() && r.rows[0][0] ? std::stoll(*r.rows[0][0]) : -1;
}

// A PostgreSQL statement as the test server's superuser.
void admin_exec(const std::string& database, const std::string& sql) {
    DatabaseOpened admin = open_postgres(pg_server().uri(database));
    ASSERT_TRUE(admin.db && admin.db->connected()) << admin.error;
    const SqlResult r = admin.db->exec(sql, {});
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
}

class OutageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimMonitor monitor;
        ASSERT_TRUE(save_monitor_state((dir_ / "monitor.state").string(), monitor));
        // The monitor's own EDID with another serial number: a block the write takes, and one
        // that changes what the monitor holds.
        std::vector<std::uint8_t> edid(128);
        for (std::size_t i = 0; i < edid.size(); ++i) edid[i] = monitor.eeprom_at(0xAE, static_cast<std::uint8_t>(0x80 + i));
        edid[12] = static_cast<std::uint8_t>(edid[12] + 1);
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < edid.size(); ++i) sum = static_cast<std::uint8_t>(sum + edid[i]);
        edid[127] = static_cast<std::uint8_t>(0x100 - sum);
        write_file("e.bin", edid);
        write_file("image.bin", std::vector<std::uint8_t>(1024, 0x5A));
        if (!pg_server().running()) {
            const std::string e = pg_server().start();
            ASSERT_TRUE(e.empty()) << e;
        }
    }

    void write_file(const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    std::string monitor() const { return read_file_text(dir_ / "monitor.state"); }

    // A database of its own on the server with the records' tables, and a role of a line's
    // station that may read and insert into them.
    std::string station_database() {
        const std::string name = fresh_pg_database();
        const StoreOpened made = Store::open(pg_server().uri(name), {.spool_path = (dir_ / "admin-spool.db").string()});
        EXPECT_TRUE(made.store) << made.error;
        admin_exec(name, "DO $$ BEGIN CREATE ROLE station LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
        admin_exec(name, "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO station");
        return name;
    }
    std::string as_station(const std::string& database) const {
        return "host=" + pg_server().socket_dir().string() + " dbname=" + database + " user=station";
    }

    ScratchDir dir_{"iicadj-outage", ScratchDir::Enter::No};
};

const std::vector<std::string> kEdidWrite{"edid", "write", "--force", "e.bin"};
const std::vector<std::string> kRestore{"eeprom", "restore", "image.bin"};
const std::vector<std::string> kUnit{"--made", "2024-W07", "unit", std::string(IICADJ_DEMO_DIR) + "/CRT15S.SFD", "SN100"};

std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& command) {
    front.insert(front.end(), command.begin(), command.end());
    return front;
}

TEST_F(OutageTest, AWriteWhoseIntentCannotBeStoredNeverStarts) {
    const fs::path records_file = dir_ / "rec.db";
    { const StoreOpened made = Store::open(records_file.string()); ASSERT_TRUE(made.store) << made.error; }
    const std::string pg = station_database();
    admin_exec(pg, "REVOKE INSERT ON events FROM station");

    enum class Way { LockedFile, FullDisk, RevokedGrant };
    for (const Way way : {Way::LockedFile, Way::FullDisk, Way::RevokedGrant}) {
        for (const auto& command : {kEdidWrite, kRestore, kUnit}) {
            SCOPED_TRACE(static_cast<int>(way));
            SCOPED_TRACE(command[command.size() > 3 ? 2 : 0]);
            const std::string before = monitor();
            Ran ran;
            if (way == Way::RevokedGrant) {
                ran = run_iicadj(dir_.path(), with({"--records", as_station(pg), "--records-spool", "spool.db"}, command));
            } else {
                // Another process's open connection: the file's shared-memory index stays as it is,
                // so only the write of the records themselves meets the lock or the limit.
                DatabaseOpened other = open_sqlite(records_file.string());
                ASSERT_TRUE(other.db) << other.error;
                if (way == Way::LockedFile) {
                    ASSERT_TRUE(other.db->exec("BEGIN EXCLUSIVE", {}).ok);
                }
                // The limit lets the monitor's state file be written again as it is, no more: the
                // first page of records written is past it.
                const auto state_size = static_cast<rlim_t>(fs::file_size(dir_ / "monitor.state"));
                ran = run_iicadj(dir_.path(), with({"--records", "rec.db", "--records-timeout", "0.3"}, command),
                                 way == Way::FullDisk ? std::optional<rlim_t>(state_size) : std::nullopt);
                if (way == Way::LockedFile) {
                    other.db->exec("ROLLBACK", {});
                }
            }
            EXPECT_FALSE(ran.hung);
            EXPECT_EQ(ran.status, 2) << ran.err;
            EXPECT_NE(ran.err.find(kRefusedLine), std::string::npos) << ran.err;
            EXPECT_EQ(records_lines(ran.err), 1) << ran.err;
            EXPECT_EQ(monitor(), before) << "the monitor was written";
        }
    }
    EXPECT_EQ(rows_in(records_file, "events"), 0);
}

TEST_F(OutageTest, AnOutcomeTheServerRefusesWaitsInTheSpool) {
    const std::string pg = station_database();
    admin_exec(pg, "REVOKE INSERT ON outcomes FROM station");
    const Ran ran = run_iicadj(dir_.path(), with({"--records", as_station(pg), "--records-spool", "spool.db"}, kEdidWrite));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("waiting in the spool"), std::string::npos) << ran.err;
    EXPECT_EQ(rows_in(dir_ / "spool.db", "outcomes"), 1);

    // Once the server takes it, records sync sends it and the write reads as done.
    admin_exec(pg, "GRANT INSERT ON outcomes TO station");
    const Ran sync = run_iicadj(dir_.path(), {"--records", as_station(pg), "--records-spool", "spool.db", "records", "sync"});
    EXPECT_EQ(sync.status, 0) << sync.err;
    EXPECT_EQ(rows_in(dir_ / "spool.db", "outcomes"), 0);
}

TEST_F(OutageTest, ARecordOfWhatWasDoneKeptNowhereIsStatusTwo) {
    const fs::path records_file = dir_ / "rec.db";
    { const StoreOpened made = Store::open(records_file.string()); ASSERT_TRUE(made.store) << made.error; }
    DatabaseOpened other = open_sqlite(records_file.string());
    ASSERT_TRUE(other.db) << other.error;
    ASSERT_TRUE(other.db->exec("BEGIN EXCLUSIVE", {}).ok);
    // vcp set records its frame after sending it: the frame went out, its record cannot be kept.
    const Ran ran = run_iicadj(dir_.path(), {"--records", "rec.db", "--records-timeout", "0.3", "vcp", "set", "10", "50"});
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_NE(ran.err.find("could not be kept"), std::string::npos) << ran.err;
    EXPECT_EQ(records_lines(ran.err), 1) << ran.err;
}

// The link between the program and its server, cut while the connection stays open: the
// records go offline after the deadline and the work goes on through the spool.
TEST_F(OutageTest, ACutLinkMakesTheRecordsOfflineWithinTheDeadline) {
    const std::string pg = station_database();
    TcpForwarder link((pg_server().socket_dir() / ".s.PGSQL.5432").string());
    ASSERT_TRUE(link.listening());
    const std::string target = "host=127.0.0.1 port=" + std::to_string(link.port()) + " dbname=" + pg + " user=station";
    const std::vector<std::string> records{"--records", target, "--records-spool", "spool.db", "--records-timeout", "0.5"};

    // Cut before the start: the connection is given up, the frame goes out, the event waits.
    link.cut();
    const Ran at_start = run_iicadj(dir_.path(), with(records, {"vcp", "set", "10", "50"}));
    EXPECT_FALSE(at_start.hung);
    EXPECT_EQ(at_start.status, 0) << at_start.err;
    EXPECT_NE(at_start.err.find("records offline"), std::string::npos) << at_start.err;
    std::printf("cut at the start: vcp set ended after %.2f s\n", at_start.seconds);

    // Cut under a write at the slowest clock: the intent reached the server, the outcome waits.
    link.mend();
    const std::string before = monitor();
    std::optional<Ran> mid;
    std::thread run([&] { mid = run_iicadj(dir_.path(), with(with(records, {"--port-khz", "1"}), kEdidWrite)); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitS);
    bool intent_seen = false;
    while (!intent_seen && std::chrono::steady_clock::now() < until) {
        DatabaseOpened admin = open_postgres(pg_server().uri(pg));
        const SqlResult r = admin.db->exec("SELECT count(*) FROM events WHERE action = 'edid-write'", {});
        intent_seen = r.ok && r.rows[0][0] == std::optional<std::string>("1");
        if (!intent_seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    link.cut();
    run.join();
    ASSERT_TRUE(intent_seen);
    ASSERT_TRUE(mid);
    EXPECT_FALSE(mid->hung);
    EXPECT_EQ(mid->status, 0) << mid->err;
    EXPECT_NE(mid->err.find("records offline"), std::string::npos) << mid->err;
    EXPECT_NE(monitor(), before);
    EXPECT_EQ(rows_in(dir_ / "spool.db", "outcomes"), 1);
    std::printf("cut under an EDID write: ended after %.2f s\n", mid->seconds);

    // records sync over the cut link gives up within the deadline too.
    const Ran sync = run_iicadj(dir_.path(), with(records, {"records", "sync"}));
    EXPECT_FALSE(sync.hung);
    EXPECT_EQ(sync.status, 1) << sync.err;
    link.mend();
    const Ran sent = run_iicadj(dir_.path(), with(records, {"records", "sync"}));
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(rows_in(dir_ / "spool.db", "outcomes"), 0);
}

// A password on the command line is seen by every user of the machine: the run warns of it,
// and neither the warning nor a refusal shows it.
TEST_F(OutageTest, APasswordOnTheCommandLineIsWarnedOfAndNeverShown) {
    const std::string base = pg_server().socket_dir().string();
    for (const std::string& target : {"postgresql://station:pw%zz12345@/nosuchdb?host=" + base,
                                      "host=" + base + " dbname=nosuchdb password=pw%zz12345"}) {
        const Ran ran = run_iicadj(dir_.path(), {"--records", target, "--records-spool", "spool.db", "vcp", "set", "10", "1"});
        EXPECT_EQ(ran.status, 2) << ran.err;
        EXPECT_NE(ran.err.find("warning: a password in --records can be seen by other users"), std::string::npos)
            << ran.err;
        EXPECT_EQ(ran.err.find("pw%zz12345"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find("12345"), std::string::npos) << ran.err;
    }
}

// After a server restart the first write finds its connection closed: it is made again, once,
// and the write goes to the server, not to the spool.
TEST_F(OutageTest, AServerRestartIsNotAnOutage) {
    Target target(BackendKind::Postgres);
    StoreOpened opened = target.open();
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_TRUE(opened.store->start_session(bench_session()).ok());
    ASSERT_TRUE(pg_server().stop().empty());
    ASSERT_TRUE(pg_server().start().empty());
    EXPECT_TRUE(opened.store->append_event(event(kActionVcpSet, "U1"), Result::Ok).ok());
    EXPECT_TRUE(opened.store->state().online);
    EXPECT_EQ(opened.store->state().waiting, 0);
}

}  // namespace
