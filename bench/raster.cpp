// The raster picture's costs: drawing it, as a PNG file's bytes, as SVG, and as the terminal's
// text; and the live view as a trainee runs it, build/iicadj raster --watch on a
// pseudo-terminal while this program changes the monitor's state file as an adjustment
// screen's bar step does: the time from the saved file to the whole new picture on the
// terminal (median and 99th percentile), and the view's CPU while nothing changes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "raster/levels.h"
#include "raster/painter.h"
#include "raster/picture.h"
#include "raster/term_picture.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"

extern "C" const raster::Painter* iicadj_raster_painter();

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The drawing module is linked into this program, where the pictures are drawn in process:
// the program finds it there rather than beside itself.
[[maybe_unused]] const raster::Painter* const kLinkedPainter = iicadj_raster_painter();

void BM_DrawPicture(benchmark::State& state) {
    const raster::RasterInput input = raster::middle_input();
    const raster::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 3 / 4};
    for (auto _ : state) {
        raster::Picture picture(input, size);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_DrawPicture)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

void BM_RenderPng(benchmark::State& state) {
    const raster::RasterInput input = raster::middle_input();
    for (auto _ : state) benchmark::DoNotOptimize(raster::Picture(input, {640, 480}).png());
}
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond);

void BM_RenderSvg(benchmark::State& state) {
    const raster::RasterInput input = raster::middle_input();
    for (auto _ : state) benchmark::DoNotOptimize(raster::svg_of(input, {640, 480}));
}
BENCHMARK(BM_RenderSvg)->Unit(benchmark::kMillisecond);

// One redraw of the live view's picture in an 80x25 tmux pane: drawn and turned into blocks.
void BM_TerminalFrame(benchmark::State& state) {
    std::string term = "TERM=tmux-256color";
    std::vector<char*> env{term.data(), nullptr};
    const raster::TermPainter painter(env.data());
    const raster::TermSize size{80, 25, 0, 0};
    for (auto _ : state) {
        const raster::Picture picture(raster::middle_input(), painter.picture_size(size, 80, 24));
        benchmark::DoNotOptimize(painter.paint(picture, size, 0, 0, 80, 24));
    }
}
BENCHMARK(BM_TerminalFrame)->Unit(benchmark::kMillisecond);

// The live view in a process of its own on a pseudo-terminal.
class LiveView {
public:
    explicit LiveView(const fs::path& dir) {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::setenv("TERM", "tmux-256color", 1);
            ::execl(IICADJ_BINARY, "iicadj", "raster", "--watch", "--monitor-state", "s.state", "CRT17A.SFD",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~LiveView() {
        if (pid_ > 0) {
            const char q = 'q';
            [[maybe_unused]] const ssize_t n = ::write(master_, &q, 1);
            drain(std::chrono::milliseconds(500));
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGTERM);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the end of the next whole picture (its status line is written last).
    bool next_frame(std::chrono::milliseconds bound) {
        static const std::string kEnd = "q: quit\x1b[0m";
        const auto deadline = Clock::now() + bound;
        for (;;) {
            if (const std::size_t at = seen_.find(kEnd); at != std::string::npos) {
                seen_.erase(0, at + kEnd.size());
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !read_some(static_cast<int>(left))) return false;
        }
    }
    void drain(std::chrono::milliseconds quiet) {
        while (read_some(static_cast<int>(quiet.count()))) seen_.clear();
    }

private:
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void BM_LiveViewRedraw(benchmark::State& state) {
    std::string tmpl = (fs::current_path() / "bench-raster-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return state.SkipWithError("no scratch directory");
    const fs::path dir = tmpl;
    const fs::path demo = fs::path(IICADJ_BINARY).parent_path() / "demo";
    fs::copy_file(demo / "CRT17A.SFD", dir / "CRT17A.SFD");
    const std::string path = (dir / "s.state").string();
    SimMonitor monitor;
    save_monitor_state(path, monitor);
    std::vector<double> latencies;
    long idle_ticks = 0;
    constexpr int kIdleSeconds = 3;
    {
        LiveView view(dir);
        if (!view.ok() || !view.next_frame(std::chrono::seconds(10))) {
            state.SkipWithError("the live view did not start");
        } else {
            int value = 100;
            for (auto _ : state) {
                value = value == 200 ? 100 : value + 1;  // one bar step of H-SIZE
                monitor.vcp_values()[0x22] = value;
                save_monitor_state(path, monitor);
                const auto saved = Clock::now();
                if (!view.next_frame(std::chrono::seconds(5))) {
                    state.SkipWithError("no redraw");
                    break;
                }
                const std::chrono::duration<double, std::milli> took = Clock::now() - saved;
                latencies.push_back(took.count());
                state.SetIterationTime(took.count() / 1000);
            }
            const long before = cpu_ticks(view.pid());
            std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
            idle_ticks = cpu_ticks(view.pid()) - before;
        }
    }
    fs::remove_all(dir);
    if (latencies.empty()) return;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["idle_cpu_ticks_3s"] = static_cast<double>(idle_ticks);
}
BENCHMARK(BM_LiveViewRedraw)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
