#include "support/pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The server binaries: the Debian layout first (newest version), then pg_config's word, then
// the PATH.
fs::path find_bindir() {
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error_code form a missing directory gives an empty loop instead of an exception,
    // and the search goes on to pg_config.
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb", ec)) found.push_back(e.path() / "bin");
    // Compares versions as numbers: for 9.6 and 16 atoi gives 9 and 16, so 16 comes first, where a
    // text comparison would put 9.6 ahead.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) > std::atoi(b.parent_path().filename().c_str());
    });
    if (!found.empty()) return found.front();
    if (FILE* p = ::popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[4096] = {};
        const bool got = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        std::string dir = got ? line : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
        if (!dir.empty() && fs::exists(fs::path(dir) / "initdb", ec)) return dir;
    }
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        std::size_t start = 0;
        // An empty PATH entry is skipped, and the last entry, which has no colon after it, ends
        // the loop.
        while (start <= all.size()) {
            const std::size_t colon = all.find(':', start);
            const fs::path d = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!d.empty() && fs::exists(d / "initdb", ec) && fs::exists(d / "pg_ctl", ec)) return d;
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    return {};
}

// As root, the user the server runs as.
const passwd* server_user() {
    // Null means "stay the current user", but as root it means there is no user postgres; create()
    // rules that case out before any tool runs. The result points to storage the next getpw call
    // may overwrite, so use it at once.
    if (::geteuid() != 0) return nullptr;
    return ::getpwnam("postgres");
}

std::string login_name() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "postgres";
}

}  // namespace

PgServer::~PgServer() { destroy(); }

// Runs one program to its end and returns "" only for exit status 0; otherwise the reason, with
// what the program printed. Output goes to a file rather than a pipe, so the child cannot block on
// a full pipe while the parent merely polls.
std::string PgServer::run_tool(const std::string& tool, const std::vector<std::string>& args, int timeout_s,
                               const fs::path& log_dir) {
    const fs::path exe = bindir_ / tool;
    const fs::path log = (log_dir.empty() ? dir_ : log_dir) / (tool + ".out");
    const passwd* as = server_user();
    std::vector<std::string> argv_text{exe.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers reach into argv_text, which must not change from here on. All of it is built
    // before the fork, so the child has nothing to allocate.
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        const int null_in = ::open("/dev/null", O_RDONLY);
        if (null_in >= 0) ::dup2(null_in, 0);
        if (as != nullptr) {
            // The groups go first: after setuid the process no longer has the right to change
            // them. _exit leaves without running the parent's exit handlers or flushing its copied
            // stdio buffers.
            if (::setgroups(0, nullptr) != 0 || ::setgid(as->pw_gid) != 0 || ::setuid(as->pw_uid) != 0) ::_exit(126);
        }
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        // Polls every 5 ms so that the deadline can be checked; past it the child is killed and
        // then reaped, which leaves no zombie.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return tool + " did not finish within " + std::to_string(timeout_s) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Death by a signal counts as failure too, not just a nonzero exit status.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::string output;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) output += buf;
        std::fclose(f);
    }
    return tool + " failed: " + output;
}

namespace {

// Gives a path, and all under it, to the user the server runs as.
bool give_to_server_user(const fs::path& path) {
    const passwd* as = server_user();
    if (as == nullptr) return true;
    if (::chown(path.c_str(), as->pw_uid, as->pw_gid) != 0) return false;
    std::error_code ec;
    // Entries use lchown, so a symbolic link changes owner itself and its target is left alone.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (::lchown(it->path().c_str(), as->pw_uid, as->pw_gid) != 0) return false;
    return !ec;
}

constexpr const char* kScratchTag = "iicadj-pg";
// The scratch directory names the program that made it: its process and when that started (a
// process id alone may be reused), so a later run can tell a cluster whose program died.
constexpr const char* kOwnerFile = "owner";
// A directory without its owner's name may be one another program is making right now.
constexpr auto kMakingTime = std::chrono::minutes(1);

// When the process started, in clock ticks since boot (field 22 of /proc/PID/stat); "" when
// there is no such process.
std::string process_start(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return "";
    std::size_t at = stat.rfind(')');  // the command's name may hold spaces and brackets
    for (int field = 2; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
    if (at == std::string::npos) return "";
    return stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
}

std::string owner_text(pid_t pid) { return std::to_string(pid) + " " + process_start(pid); }

bool owner_alive(const fs::path& dir) {
    std::ifstream in(dir / kOwnerFile);
    pid_t pid = 0;
    std::string start;
    if (!(in >> pid >> start)) {
        std::error_code ec;
        const auto made = fs::last_write_time(dir, ec);
        return !ec && fs::file_time_type::clock::now() - made < kMakingTime;
    }
    return process_start(pid) == start;
}

std::string make_scratch(fs::path& dir) {
    std::string pattern = (fs::temp_directory_path() / (std::string(kScratchTag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return "no scratch directory for the server";
    dir = pattern;
    std::ofstream(dir / kOwnerFile) << owner_text(::getpid()) << "\n";
    if (!give_to_server_user(dir)) return "cannot give " + dir.string() + " to the user postgres";
    return "";
}

}  // namespace

// A test program killed before its end (a timeout, Ctrl-C twice, a crash) cannot stop its
// server, which runs on by itself: the next one to make a cluster stops and removes those of
// programs that are gone.
void PgServer::remove_orphans() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const fs::path dir = e.path();
        if (!dir.filename().string().starts_with(std::string(kScratchTag) + "-") || owner_alive(dir)) continue;
        if (fs::exists(dir / "data" / "postmaster.pid"))
            run_tool("pg_ctl", {"stop", "-w", "-t", "30", "-m", "immediate", "-D", (dir / "data").string()}, 40, dir);
        std::error_code gone;
        fs::remove_all(dir, gone);
    }
}

std::string PgServer::create(Flush flush) {
    flush_ = flush;
    bindir_ = find_bindir();
    if (bindir_.empty()) return "no PostgreSQL server programs (initdb, pg_ctl) found; install the package postgresql";
    if (::geteuid() == 0 && server_user() == nullptr) return "running as root, but there is no user postgres to run the server as";
    remove_orphans();
    if (std::string e = make_scratch(dir_); !e.empty()) return e;
    // The superuser is named as the one running the tests, so libpq's default user name works;
    // anyone on the socket is trusted, and the socket is in the server's directory only. The
    // cluster lives in the program's scratch directory and goes with it.
    if (std::string e = run_tool("initdb",
                                 {"-D", (dir_ / "data").string(), "-A", "trust", "-U", login_name(), "-E", "UTF8",
                                  "--locale=C", "--no-sync", "--no-instructions", "--wal-segsize=1"},
                                 60);
        !e.empty())
        return e;
    return start();
}

// Also usable after stop(), on the same data directory and with the flush mode create() stored.
// pg_ctl waits 30 s at most and run_tool 40 s, so a slow start is normally reported by pg_ctl
// itself.
std::string PgServer::start() {
    std::string options = "-k " + dir_.string() + " -c listen_addresses='' -c max_connections=64";
    if (flush_ == Flush::Never) options += " -c fsync=off -c full_page_writes=off";
    std::string e = run_tool("pg_ctl", {"start", "-w", "-t", "30", "-D", (dir_ / "data").string(), "-l",
                                        (dir_ / "server.log").string(), "-o", options},
                             40);
    running_ = e.empty();
    return e;
}

std::string PgServer::stop() {
    if (!running_) return "";
    // Cleared before the attempt, so destroy() does not try a second stop if this one fails.
    running_ = false;
    return run_tool("pg_ctl", {"stop", "-w", "-t", "30", "-m", "fast", "-D", (dir_ / "data").string()}, 40);
}

void PgServer::destroy() {
    if (dir_.empty()) return;
    if (running_) {
        running_ = false;
        // Immediate mode skips the shutdown checkpoint, which is wasted work on data about to be
        // deleted. The result is ignored: the directory goes either way.
        run_tool("pg_ctl", {"stop", "-w", "-t", "30", "-m", "immediate", "-D", (dir_ / "data").string()}, 40);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
    // An empty dir_ makes a second call do nothing, so the destructor can follow an explicit
    // destroy().
    dir_.clear();
}

std::string PgServer::uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.string();
}

namespace {
PgServer& the_server() {
    // Made on first use and destroyed at normal program exit, which stops a server that is still
    // running.
    static PgServer server;
    return server;
}
}  // namespace

PgServer& pg_server() { return the_server(); }

