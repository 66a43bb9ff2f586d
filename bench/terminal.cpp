// The real program on a pseudo-terminal: the time from start to the first full screen, the
// bytes sent to the terminal for opening and closing one pull-down menu, and the wall time of
// the EEPROM read-out and of the EDID write and verify as a ratio to the waits they must make.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "transfer_waits.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kQuietMs = 150;       // the program has drawn all it will for this key
constexpr int kStartTimeoutMs = 5000;

class Program {
public:
    Program() {
        winsize ws{};
        ws.ws_col = kCols;
        ws.ws_row = kRows;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            std::string bin = IICADJ_BINARY;
            std::string demo = bin.substr(0, bin.rfind('/')) + "/demo";
            if (chdir(demo.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            execl(bin.c_str(), bin.c_str(), "--simulate", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            drain(50);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return pid_ > 0; }

    // Reads until text has arrived (or the deadline); returns false on timeout.
    bool read_until(const std::string& text, int timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Reads until nothing comes for quiet_ms; returns the bytes read.
    std::size_t drain(int quiet_ms) {
        std::size_t before = got_.size();
        while (read_some(quiet_ms)) {
        }
        return got_.size() - before;
    }
    void send(const std::string& keys) { [[maybe_unused]] auto n = write(master_, keys.data(), keys.size()); }
    // Sends keys, then reads until nothing comes for quiet_ms; returns the time from the send
    // to the last output, and the bytes read.
    std::pair<std::chrono::steady_clock::duration, std::size_t> time_to_quiet(const std::string& keys, int quiet_ms) {
        const std::size_t before = got_.size();
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        send(keys);
        while (read_some(quiet_ms)) last = std::chrono::steady_clock::now();
        return {last - start, got_.size() - before};
    }
    const std::string& output() const { return got_; }

private:
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[8192];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        got_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string got_;
};

// Up to the menu bar: past a start-up message about a missing model, if there is one.
bool reach_menu_bar(Program& p) {
    for (int i = 0; i < 3; ++i) {
        if (p.read_until("Select", 1500)) return true;
        p.send("\r");
    }
    return false;
}

void BM_StartToFirstFullScreen(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Program p;
        if (!p.ok() || !p.read_until("Select", kStartTimeoutMs)) {
            state.SkipWithError("the menu bar did not appear");
            return;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.PauseTiming();
        p.drain(20);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFullScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PulldownOpenCloseBytes(benchmark::State& state) {
    Program p;
    if (!p.ok() || !reach_menu_bar(p)) {
        state.SkipWithError("the menu bar did not appear");
        return;
    }
    p.drain(kQuietMs);
    std::size_t open_bytes = 0, close_bytes = 0;
    for (auto _ : state) {
        p.send("e");  // the COMMAND pull-down
        open_bytes += p.drain(kQuietMs);
        p.send("\x1b");  // closed again; the bar redrawn
        close_bytes += p.drain(kQuietMs + 60);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_bytes"] = static_cast<double>(open_bytes) / n;
    state.counters["close_bytes"] = static_cast<double>(close_bytes) / n;
}
BENCHMARK(BM_PulldownOpenCloseBytes)->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr const char* kRight = "\x1b[C";
// Longer than any silent wait inside a screen (the EDID's last settle and read pause: 150 ms).
constexpr int kScreenQuietMs = 400;

// From the EEPROM pull-down, the item's hot key runs the screen; the time runs to the last
// byte the screen draws before it waits for a key, which then closes it.
void eeprom_screen(benchmark::State& state, const char* hot_key, const char* done_text, double waits_ms) {
    Program p;
    if (!p.ok() || !reach_menu_bar(p)) {
        state.SkipWithError("the menu bar did not appear");
        return;
    }
    p.drain(kQuietMs);
    p.send(std::string(kRight) + kRight + kRight + kRight + "\r");  // the EEPROM pull-down
    if (!p.read_until("Read EEP1/2", kStartTimeoutMs)) {
        state.SkipWithError("the EEPROM menu did not open");
        return;
    }
    p.drain(kQuietMs);
    double total_ms = 0, bytes = 0;
    for (auto _ : state) {
        const std::size_t seen = p.output().size();
        const auto [took, sent] = p.time_to_quiet(hot_key, kScreenQuietMs);
        if (p.output().find(done_text, seen) == std::string::npos) {
            state.SkipWithError("the screen did not finish");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(took).count();
        state.SetIterationTime(ms / 1000.0);
        total_ms += ms;
        bytes += static_cast<double>(sent);
        p.send("\r");  // any key closes the screen
        p.drain(kQuietMs);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = total_ms / (waits_ms * n);
    state.counters["bytes"] = bytes / n;
}

void BM_ProgramReadout(benchmark::State& state) { eeprom_screen(state, "6", "1F0:", kReadoutWaitsMs); }
void BM_ProgramEdidWriteAndVerify(benchmark::State& state) {
    eeprom_screen(state, "2", "OK", kEdidWaitsMs);  // "EDID Write OK !!"; curses may skip the spaces
}
BENCHMARK(BM_ProgramReadout)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramEdidWriteAndVerify)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
