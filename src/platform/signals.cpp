/*
 * Handles two kinds of signal. A fatal one runs the exit hooks, then is raised again under its
 * default action. A resize puts a byte into a non-blocking pipe, which take_resize() drains
 * outside the handler. Both installers save the earlier handlers for their removers to put back.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/exit.h"

namespace {

constexpr std::array<int, 9> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                              SIGBUS,  SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};
bool g_fatal_installed = false;

std::array<int, 2> g_resize_pipe = {-1, -1};
struct sigaction g_previous_winch {};

void on_fatal(int sig) {
    run_exit_hooks();  // runs once, however many signals arrive
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so without this raise() would only leave
    // it pending.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void on_winch(int) {
    int saved = errno;
    const char byte = 'w';
    [[maybe_unused]] auto n = write(g_resize_pipe[1], &byte, 1);  // a full pipe already says "resized"
    errno = saved;
}

}  // namespace

void install_fatal_signal_handlers() {
    // A second pass would save on_fatal itself as the previous handler.
    if (g_fatal_installed) return;
    struct sigaction sa {};
    sa.sa_handler = on_fatal;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals) sigaddset(&sa.sa_mask, s);  // one restore, not one per signal
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &sa, &g_previous[i]);
    g_fatal_installed = true;
}

void remove_fatal_signal_handlers() {
    if (!g_fatal_installed) return;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_fatal_installed = false;
}

void install_resize_signal() {
    if (g_resize_pipe[0] >= 0) return;
    // O_NONBLOCK keeps the handler from stalling on a full pipe and ends the drain loop once it is
    // empty.
    if (pipe2(g_resize_pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        g_resize_pipe = {-1, -1};
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &g_previous_winch);
}

void remove_resize_signal() {
    if (g_resize_pipe[0] < 0) return;
    // Comes before the closes, so no late signal writes to a closed or reused descriptor.
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    close(g_resize_pipe[0]);
    close(g_resize_pipe[1]);
    g_resize_pipe = {-1, -1};
}

int resize_fd() { return g_resize_pipe[0]; }

bool take_resize() {
    if (g_resize_pipe[0] < 0) return false;
    bool any = false;
    // 100 waiting bytes take reads of 64 and 36 and still give one true.
    std::array<char, 64> buf{};
    while (read(g_resize_pipe[0], buf.data(), buf.size()) > 0) any = true;
    return any;
}
