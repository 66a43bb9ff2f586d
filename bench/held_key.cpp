// A held arrow key on the BALANCE screen of the real program on a pseudo-terminal: Right sent
// at a terminal's auto-repeat rate (25 and 30 a second) for 2, 6 and 12 s, then Esc one
// repeat later. Measured per rate and hold time, as the median of five runs: the time from
// the last repeat to the last frame on the bus (read from the trace file, written after every
// frame), and from the Esc to the program's last output (the screen closed).
//
// The program is build/iicadj unless IICADJ_UNDER_TEST names another; its demo models are
// taken from the demo directory beside it, or from IICADJ_DEMO_DIR.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr auto kQuiet = std::chrono::milliseconds(1500);  // no frame and no output: done
constexpr auto kGiveUp = std::chrono::seconds(90);
constexpr auto kPoll = std::chrono::milliseconds(2);

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

class HeldKeyRun {
public:
    explicit HeldKeyRun(const fs::path& trace) : trace_(trace) {
        const std::string bin = env_or("IICADJ_UNDER_TEST", IICADJ_BINARY);
        const std::string demo = env_or("IICADJ_DEMO_DIR", (fs::path(bin).parent_path() / "demo").string());
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(demo.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            execl(bin.c_str(), bin.c_str(), "--simulate", "--trace", trace_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~HeldKeyRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return pid_ > 0; }

    bool read_until(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (got_.find(text) == std::string::npos) {
            if (Clock::now() >= deadline) return false;
            read_some(5);
        }
        return true;
    }
    void drain(std::chrono::milliseconds quiet) {
        auto last = Clock::now();
        while (Clock::now() - last < quiet)
            if (read_some(5)) last = Clock::now();
    }
    void send(const std::string& bytes) { [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size()); }

    // Watches the pty and the trace file until both have been quiet for kQuiet.
    void watch_until_quiet() {
        const auto start = Clock::now();
        while (Clock::now() - start < kGiveUp) {
            look();
            const auto now = Clock::now();
            if (now - last_frame_ >= kQuiet && now - last_output_ >= kQuiet) return;
        }
    }
    // Keeps the pty emptied and notes the trace growing, until `until`.
    void look_for(std::chrono::steady_clock::time_point until) {
        do look();
        while (Clock::now() < until);
    }

    Clock::time_point last_frame_{}, last_output_{};

private:
    void look() {
        if (read_some(static_cast<int>(kPoll.count()))) last_output_ = Clock::now();
        struct stat st {};
        if (::stat(trace_.c_str(), &st) == 0 && st.st_size != trace_size_) {
            trace_size_ = st.st_size;
            last_frame_ = Clock::now();
        }
    }
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[8192];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        got_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    fs::path trace_;
    int master_ = -1;
    pid_t pid_ = -1;
    std::string got_;
    off_t trace_size_ = -1;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Args: repeats a second, seconds held.
void BM_HeldRightOnBalance(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const auto hold_s = static_cast<int>(state.range(1));
    const auto period = std::chrono::microseconds(1000000 / rate);
    std::string tmpl = (fs::temp_directory_path() / "iicadj-held-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const fs::path dir = tmpl;
    std::vector<double> overshoot, esc;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            HeldKeyRun p(dir / ("run" + std::to_string(run) + ".vcd"));
            if (!p.ok() || !p.read_until("Select", std::chrono::seconds(10))) {
                state.SkipWithError("the menu bar did not appear");
                break;
            }
            p.drain(std::chrono::milliseconds(200));
            p.send("d");
            p.drain(std::chrono::milliseconds(200));
            p.send("t");
            if (!p.read_until("BALANCE", std::chrono::seconds(10))) {
                state.SkipWithError("BALANCE did not open");
                break;
            }
            p.drain(std::chrono::milliseconds(300));
            const int repeats = rate * hold_s;
            const auto t0 = Clock::now();
            Clock::time_point last_key{};
            for (int i = 0; i < repeats; ++i) {
                p.look_for(t0 + i * period);
                p.send("\x1b[C");
                last_key = Clock::now();
            }
            p.look_for(last_key + period);
            p.send("\x1b");
            const auto esc_at = Clock::now();
            p.watch_until_quiet();
            overshoot.push_back(ms(std::max(p.last_frame_ - last_key, Clock::duration::zero())));
            esc.push_back(ms(std::max(p.last_output_ - esc_at, Clock::duration::zero())));
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (overshoot.empty()) return;
    state.counters["last_key_to_last_frame_ms"] = median(overshoot);
    state.counters["esc_to_screen_closed_ms"] = median(esc);
    state.counters["worst_overshoot_ms"] = *std::max_element(overshoot.begin(), overshoot.end());
}
BENCHMARK(BM_HeldRightOnBalance)
    ->ArgsProduct({{25, 30}, {2, 6, 12}})
    ->ArgNames({"per_s", "held_s"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
