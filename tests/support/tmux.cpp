#include "support/tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A program started straight from its words, with no shell between: the tests ask tmux for
// the screen every few milliseconds, and a shell for each look doubled the processes. Its
// input and output are the descriptors given (its input /dev/null when none), its errors go
// nowhere. Its process id, or -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& words, int in_fd, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// What a program printed; nothing when it could not be started, as a look at a server that
// has gone gives nothing.
std::string run_capture(const std::vector<std::string>& words) {
    std::string out;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return out;
    const pid_t pid = spawn(words, -1, pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (pid > 0) {
        std::array<char, 4096> buf{};
        for (;;) {
            const ssize_t n = ::read(pipe_fds[0], buf.data(), buf.size());
            if (n > 0) out.append(buf.data(), static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
        reap(pid);
    }
    ::close(pipe_fds[0]);
    return out;
}

// The words of a command line the tests write as text: split at spaces, with 'single quotes'
// as shell_quote makes them.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'') quoted = false;
            else word.push_back(c);
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word.push_back(line[++i]);
            in_word = true;
        } else if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

}  // namespace

// A control-mode client of the session's server (tmux -C): the tests' commands go down one
// connection and their answers come back in %begin/%end blocks, so looking at the screen
// every few milliseconds starts no process. It sizes no window and takes no pane output.
class ControlClient {
public:
    explicit ControlClient(const std::string& socket) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        pid_ = spawn({"tmux", "-L", socket, "-C", "attach-session", "-t", "main", "-f", "ignore-size,no-output"},
                     fds[1], fds[1]);
        ::close(fds[1]);
        fd_ = fds[0];
        if (pid_ > 0) ok_ = answer().has_value();  // the attach's own block
    }
    // The client, the test's own child, is ended by its id: it holds nothing a test reads, and
    // one that lingers after its server went must not hold up a test.
    ~ControlClient() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        reap(pid_);
    }
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool ok() const { return ok_; }

    // The output of one command line; none once the client or its server has gone.
    std::optional<std::string> run(const std::string& line) {
        if (!ok_) return std::nullopt;
        const std::string sent = line + "\n";
        for (std::size_t at = 0; at < sent.size();) {
            const ssize_t n = ::send(fd_, sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail();
            at += static_cast<std::size_t>(n);
        }
        return answer();
    }

private:
    static constexpr int kAnswerMs = 10000;

    std::optional<std::string> fail() {
        ok_ = false;
        return std::nullopt;
    }

    // The next line the client wrote, without its newline; none at its end or at the deadline.
    std::optional<std::string> line(std::int64_t deadline) {
        for (;;) {
            if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const std::int64_t left = deadline - now_ms();
            if (left <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
            std::array<char, 8192> chunk{};
            const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk.data(), static_cast<std::size_t>(n));
        }
    }

    // The lines of the next %begin block, each with its newline, as the command printed them;
    // notifications between blocks are passed over. An %error block is an empty answer.
    std::optional<std::string> answer() {
        const std::int64_t deadline = now_ms() + kAnswerMs;
        std::optional<std::string> l;
        while ((l = line(deadline)) && l->rfind("%begin ", 0) != 0) {
        }
        if (!l) return fail();
        std::string out;
        while ((l = line(deadline))) {
            if (l->rfind("%end ", 0) == 0) return out;
            if (l->rfind("%error ", 0) == 0) return std::string();
            out += *l + "\n";
        }
        return fail();
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool ok_ = false;
    std::string buffer_;
};

// Inside single quotes only the quote itself is special, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'. An empty word becomes '', which still
// counts as an argument.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q.push_back(c);
    }
    return q + "'";
}

TmuxSession::TmuxSession(const std::string& command, int cols, int rows, const std::string& term,
                         const std::string& workdir) {
    // Unique among the tests running at once, and also against a server a killed test run
    // left behind under a pid that is now reused: the clock tells the two apart.
    static int counter = 0;
    socket_ = "iicadj-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
    if (workdir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "iicadj-e2e-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so tmpl then holds the real path. On failure
        // started_ stays false and no session is launched.
        if (mkdtemp(tmpl.data()) == nullptr) return;
        workdir_ = tmpl;
        own_workdir_ = true;
    } else {
        workdir_ = workdir;
    }
    const std::string conf = workdir_ + "/.tmux-" + socket_ + ".conf";
    {
        // The inner scope closes the stream, so the settings are on disk before tmux reads them.
        std::ofstream f(conf);
        f << "set -g default-terminal " << term << "\n"
          << "set -g remain-on-exit on\n"
          << "set -g status off\n"
          << "set -g history-limit 0\n";
    }
    const std::string status_file = workdir_ + "/.status-" + socket_;
    std::remove(status_file.c_str());
    // The semicolons let the status be written whether the command succeeds or fails; if cd fails,
    // its status is recorded instead. The sleep keeps the pane's process alive for up to 600
    // seconds.
    const std::string inner = "cd " + shell_quote(workdir_) + " && " + command + "; echo $? > " +
                              shell_quote(status_file) + "; exec sleep 600";
    // Quoted twice because two shells unwrap it: the one std::system starts, then the one tmux
    // runs the session command with.
    std::string cmd = "env LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f " + shell_quote(conf) +
                      " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                      " -s main " + shell_quote("sh -c " + shell_quote(inner));
    // With -d tmux returns once the session exists, so success here says nothing about the
    // command's own result.
    started_ = std::system(cmd.c_str()) == 0;
}

TmuxSession::~TmuxSession() {
    if (!socket_.empty()) run_capture({"tmux", "-L", socket_, "kill-server"});
    control_.reset();
    if (own_workdir_) {
        std::error_code ec;
        std::filesystem::remove_all(workdir_, ec);
    }
}

std::string TmuxSession::tmux(const std::string& args) {
    // Down the control connection while it serves; a process of its own for each command
    // when it cannot (the server has gone, or its client could not attach).
    if (started_ && !control_tried_) {
        control_tried_ = true;
        control_ = std::make_unique<ControlClient>(socket_);
    }
    if (control_ && control_->ok())
        if (std::optional<std::string> out = control_->run(args)) return *out;
    std::vector<std::string> words{"tmux", "-L", socket_};
    for (std::string& w : words_of(args)) words.push_back(std::move(w));
    return run_capture(words);
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    for (const std::string& k : names) {
        tmux("send-keys -t main " + shell_quote(k));
        nap(30);  // one key at a time, as typed; a lone Esc needs its own moment anyway
    }
}

void TmuxSession::burst(const std::vector<std::string>& names) {
    std::string args = "send-keys -t main";
    for (const std::string& k : names) args += " " + shell_quote(k);
    tmux(args);
}

// The -l flag makes tmux type the word Enter as five letters instead of pressing the key.
void TmuxSession::text(const std::string& literal) { tmux("send-keys -t main -l " + shell_quote(literal)); }

std::vector<std::string> TmuxSession::screen() {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p -t main"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

std::string TmuxSession::screen_with_escapes() { return tmux("capture-pane -p -e -N -t main"); }

std::string TmuxSession::row(int y) {
    auto rows = screen();
    return y >= 0 && y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)] : std::string();
}

// The condition is checked before the clock, so it is asked at least once even with a zero
// timeout.
bool TmuxSession::wait_until(const std::function<bool()>& ready, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    do {
        if (ready()) return true;
        nap(20);
    } while (now_ms() < deadline);
    return false;
}

// Each row is searched by itself, so text that wraps onto the next row is not found.
bool TmuxSession::wait_for(const std::string& text, int timeout_ms) {
    return wait_until(
        [&] {
            for (const std::string& r : screen())
                if (r.find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

bool TmuxSession::wait_gone(const std::string& text, int timeout_ms) {
    return wait_until(
        [&] {
            for (const std::string& r : screen())
                if (r.find(text) != std::string::npos) return false;
            return true;
        },
        timeout_ms);
}

// Captures include escapes, so a change of colour alone restarts the quiet period. With quiet_ms
// 150 and a last change seen at 100 ms, it returns at the first poll from 250 ms on, or at the
// deadline.
void TmuxSession::settle(int quiet_ms, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    std::string last = screen_with_escapes();
    std::int64_t since = now_ms();
    while (now_ms() < deadline) {
        nap(20);
        std::string now = screen_with_escapes();
        if (now != last) {
            last = now;
            since = now_ms();
        } else if (now_ms() - since >= quiet_ms) {
            return;
        }
    }
}

std::optional<int> TmuxSession::wait_exit(int timeout_ms) {
    const std::string status_file = workdir_ + "/.status-" + socket_;
    const std::int64_t deadline = now_ms() + timeout_ms;
    do {
        std::ifstream f(status_file);
        int status = -1;
        // The shell creates the file before echo fills it; an empty file fails this read and is
        // polled again.
        if (f >> status) return status;
        nap(20);
    } while (now_ms() < deadline);
    return std::nullopt;
}

std::string TmuxSession::pane_value(const std::string& name) {
    std::string v = tmux("display-message -p -t main " + shell_quote("#{" + name + "}"));
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

void TmuxSession::hang_up() {
    run_capture({"tmux", "-L", socket_, "kill-server"});
    control_.reset();
}

void TmuxSession::resize(int cols, int rows) {
    tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}
