#include "support/tmux.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string run_capture(const std::string& cmd) {
    std::string out;
    std::FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

void nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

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
        if (mkdtemp(tmpl.data()) == nullptr) return;
        workdir_ = tmpl;
        own_workdir_ = true;
    } else {
        workdir_ = workdir;
    }
    const std::string conf = workdir_ + "/.tmux-" + socket_ + ".conf";
    {
        std::ofstream f(conf);
        f << "set -g default-terminal " << term << "\n"
          << "set -g remain-on-exit on\n"
          << "set -g status off\n"
          << "set -g history-limit 0\n";
    }
    const std::string status_file = workdir_ + "/.status-" + socket_;
    std::remove(status_file.c_str());
    const std::string inner = "cd " + shell_quote(workdir_) + " && " + command + "; echo $? > " +
                              shell_quote(status_file) + "; exec sleep 600";
    std::string cmd = "env LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f " + shell_quote(conf) +
                      " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                      " -s main " + shell_quote("sh -c " + shell_quote(inner));
    started_ = std::system(cmd.c_str()) == 0;
}

TmuxSession::~TmuxSession() {
    if (!socket_.empty()) run_capture("tmux -L " + socket_ + " kill-server");
    if (own_workdir_) {
        std::error_code ec;
        std::filesystem::remove_all(workdir_, ec);
    }
}

std::string TmuxSession::tmux(const std::string& args) {
    return run_capture("tmux -L " + socket_ + " " + args);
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

bool TmuxSession::wait_until(const std::function<bool()>& ready, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    do {
        if (ready()) return true;
        nap(20);
    } while (now_ms() < deadline);
    return false;
}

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
    tmux("kill-server");
}

void TmuxSession::resize(int cols, int rows) {
    tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}
