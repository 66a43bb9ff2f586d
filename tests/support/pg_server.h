#pragma once
// A PostgreSQL server of the test program's own: made by initdb in a scratch directory and run
// by pg_ctl, listening on a Unix socket in that directory only. PostgreSQL will not run as root,
// so as root the server's files belong to the user postgres and its programs run as that user.
// The benchmarks start one the same way; the tests' environment is in pg_environment.h.
#include <filesystem>
#include <string>
#include <vector>

class PgServer {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes the cluster (initdb, in a scratch directory of its own) and starts it; the reason
    // when it cannot. The clusters of test programs that died without stopping theirs are
    // stopped and removed first. destroy() stops it and removes the directory, cluster and all. The tests' server writes
    // nothing to the disk it need not (no fsync): its data lives only as long as the program.
    // A durable one flushes every commit, as a line's server does, for measuring.
    enum class Flush { Never, EveryCommit };
    std::string create(Flush flush = Flush::Never);
    std::string start();
    std::string stop();  // fast: open connections are cut
    void destroy();
    bool running() const { return running_; }

    // A connection URI to a database of this server, through its socket.
    std::string uri(const std::string& database = "postgres") const;
    const std::filesystem::path& socket_dir() const { return dir_; }

private:
    void remove_orphans();
    std::string run_tool(const std::string& tool, const std::vector<std::string>& args, int timeout_s,
                         const std::filesystem::path& log_dir = {});
    std::filesystem::path bindir_;
    std::filesystem::path dir_;
    bool running_ = false;
    Flush flush_ = Flush::Never;
};

// The program's one server.
PgServer& pg_server();
