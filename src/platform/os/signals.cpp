#include "platform/os/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/os/atomic_file.h"
#include "platform/os/exit.h"

namespace {

// Signals that come from a fault of the program itself: returning from their handler would
// only run into the fault again, so they are dealt with inside it.
constexpr std::array<int, 7> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Signals whose default is to stop, to continue or nothing at all.
bool default_does_not_end(int sig) {
    switch (sig) {
        case SIGKILL:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGCONT:
        case SIGCHLD:
        case SIGURG:
        case SIGWINCH:
            return true;
        default:
            return false;
    }
}

// The signals the handlers take: those whose default ends the process, less the ones the C
// library keeps for itself between the classic set and the real-time ones.
bool taken_signal(int sig) { return !default_does_not_end(sig) && !(sig > SIGSYS && sig < SIGRTMIN); }

bool is_crash_signal(int sig) {
    for (int s : kCrashSignals)
        if (s == sig) return true;
    return false;
}

constexpr int kMaxSignal = 65;  // above SIGRTMAX on Linux
std::array<struct sigaction, kMaxSignal> g_previous{};
std::array<bool, kMaxSignal> g_handled{};

// What the handlers need of the terminal, in static storage.
struct SignalTerminal {
    int fd = -1;
    std::array<char, 512> leave{};
    std::size_t leave_len = 0;
    std::array<char, 256> enter{};
    std::size_t enter_len = 0;
    termios outside{};
    termios inside{};
};
SignalTerminal g_term;
volatile std::sig_atomic_t g_term_set = 0;

void (*volatile g_line_release)() = nullptr;
void (*volatile g_trace_end)() = nullptr;

volatile std::sig_atomic_t g_pending = 0;     // a terminating signal to act on
volatile std::sig_atomic_t g_acting = 0;      // the program is ending for a signal
volatile std::sig_atomic_t g_left = 0;        // the terminal was left for a suspension
volatile std::sig_atomic_t g_continued = 0;   // continued: draw the screen again
volatile std::sig_atomic_t g_winched = 0;     // the window was resized
volatile std::sig_atomic_t g_deferring = 0;   // SignalDeferrals alive

// When the first interrupt from the keyboard came (CLOCK_MONOTONIC, ns; 0: none yet).
std::atomic<std::int64_t> g_first_keyboard_interrupt{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read and written in signal handlers");

// The note said at an exit for a signal, in static storage.
std::array<char, 1024> g_exit_note{};
std::size_t g_exit_note_len = 0;
void (*volatile g_note_keeper)(std::string_view) = nullptr;

std::array<int, 2> g_wake_pipe = {-1, -1};
struct sigaction g_previous_winch {};

// --- async-signal-safe helpers: write(), tcsetattr(), sigaction(), raise() only ---

void write_bytes(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void wake_main_loop() {
    if (g_wake_pipe[1] < 0) return;
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &byte, 1);  // a full pipe wakes all the same
}

void leave_terminal() {
    if (g_term_set == 0) return;
    write_bytes(g_term.fd, g_term.leave.data(), g_term.leave_len);
    ::tcsetattr(g_term.fd, TCSANOW, &g_term.outside);
}

void enter_terminal() {
    if (g_term_set == 0) return;
    ::tcsetattr(g_term.fd, TCSANOW, &g_term.inside);
    write_bytes(g_term.fd, g_term.enter.data(), g_term.enter_len);
}

void set_default(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the process at once with the signal's own status, leaving what can be left safely.
[[noreturn]] void end_now(int sig) {
    g_acting = 1;
    leave_terminal();
    remove_temp_file_in_progress();
    if (void (*end)() = g_trace_end) end();
    if (void (*release)() = g_line_release) release();
    set_default(sig);
    unblock(sig);
    ::raise(sig);
    ::_exit(128 + sig);  // a signal whose default is not fatal after all
}

void on_crash(int sig) { end_now(sig); }

// The kernel's own notice that a write of this process failed: a trace into a pipe whose
// reader has gone, or past the file-size limit. The write itself returns EPIPE or EFBIG and
// the trace reports that at the exit; ending here would cut off a transfer on the bus (an
// EEPROM half written) for the sake of a diagnostic file. The same signal sent by another
// process still ends the program.
bool own_write_failed(int sig, const siginfo_t* info) {
    return (sig == SIGPIPE || sig == SIGXFSZ) && info != nullptr && info->si_code == SI_USER &&
           info->si_pid == ::getpid();
}

std::int64_t monotonic_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A technician's Ctrl-C: SIGINT that the terminal's line discipline sent. kill() and the
// like give SI_USER or a negative code, the kernel its own SI_KERNEL.
bool from_keyboard(int sig, const siginfo_t* info) {
    return sig == SIGINT && info != nullptr && info->si_code == SI_KERNEL;
}

// Whether a signal that came while another one waits to be acted on ends the program at
// once. A dropped ssh session sends several (the shell's SIGHUP, the kernel's SIGHUP for the
// terminal, a SIGCONT), a service manager may send TERM twice, a technician presses Ctrl-C
// twice in a row: none of them may cut a frame or half an EDID. Only a second deliberate
// interrupt does, a Ctrl-C at least a second after the first one.
constexpr std::int64_t kDeliberateGapNs = 1'000'000'000;
bool second_request_ends_at_once(int sig, const siginfo_t* info) {
    if (!from_keyboard(sig, info)) return false;
    const std::int64_t now = monotonic_ns();
    std::int64_t first = 0;
    if (g_first_keyboard_interrupt.compare_exchange_strong(first, now)) return false;  // this is the first
    return now - first >= kDeliberateGapNs;
}

// Notes the first terminating signal; a later one only counts when it is a deliberate second
// request (second_request_ends_at_once).
void note_signal(int sig, const siginfo_t* info) {
    if (g_pending == 0 && g_acting == 0) {
        if (from_keyboard(sig, info)) g_first_keyboard_interrupt.store(monotonic_ns());
        g_pending = sig;
        return;
    }
    if (second_request_ends_at_once(sig, info)) end_now(sig);
}

void on_terminate(int sig, siginfo_t* info, void*) {
    if (own_write_failed(sig, info)) return;
    const int saved = errno;
    note_signal(sig, info);
    wake_main_loop();
    errno = saved;
}

// A command has no main loop to come back to: it ends at once, without the half-written
// temporary file of a save, with the port lines released. Only past the file-size limit does
// it go on: the write fails with EFBIG and the command reports it, as for a full disk.
// Inside a unit that must not be cut, a signal from outside is only noted, and a later one
// too, short of a deliberate second Ctrl-C.
void on_command_signal(int sig, siginfo_t* info, void*) {
    if (sig == SIGXFSZ && own_write_failed(sig, info)) return;
    if (is_crash_signal(sig) || (g_deferring == 0 && g_pending == 0 && g_acting == 0)) end_now(sig);
    const int saved = errno;
    note_signal(sig, info);
    errno = saved;
}

void on_tstp(int) {
    const int saved = errno;
    if (g_acting == 0) {
        leave_terminal();
        g_left = 1;
        set_default(SIGTSTP);
        unblock(SIGTSTP);
        ::raise(SIGTSTP);  // stopped here until SIGCONT
        struct sigaction again {};
        again.sa_handler = on_tstp;
        sigemptyset(&again.sa_mask);
        ::sigaction(SIGTSTP, &again, nullptr);
        if (g_left != 0) {
            g_left = 0;
            enter_terminal();
        }
        g_continued = 1;
        wake_main_loop();
    }
    errno = saved;
}

void on_cont(int) {
    const int saved = errno;
    g_continued = 1;  // also after a SIGSTOP from outside: the terminal may hold anything now
    wake_main_loop();
    errno = saved;
}

void on_winch(int) {
    const int saved = errno;
    g_winched = 1;
    wake_main_loop();
    errno = saved;
}

void install(struct sigaction sa, int sig) {
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) return;
    // A signal ignored from the start (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN) return;
    // Over a handler of ours (the start-up's), what is put back at the end stays the original.
    const auto i = static_cast<std::size_t>(sig);
    if (::sigaction(sig, &sa, g_handled[i] ? nullptr : &g_previous[i]) == 0) g_handled[i] = true;
}

void install(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    install(sa, sig);
}

void install(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO;
    install(sa, sig);
}

enum class Handlers { None, Command, Screens };
Handlers g_handlers = Handlers::None;

}  // namespace

void install_fatal_signal_handlers() {
    if (g_handlers == Handlers::Screens) return;
    for (int sig = 1; sig < kMaxSignal && sig <= SIGRTMAX; ++sig) {
        if (!taken_signal(sig)) continue;
        if (is_crash_signal(sig))
            install(sig, on_crash);
        else
            install(sig, on_terminate);
    }
    // Installed before curses starts, so it leaves suspension to us and never ignores it.
    install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont, SA_RESTART);
    g_handlers = Handlers::Screens;
}

void install_command_signal_handlers() {
    if (g_handlers != Handlers::None) return;
    for (int sig = 1; sig < kMaxSignal && sig <= SIGRTMAX; ++sig) {
        if (!taken_signal(sig)) continue;
        install(sig, on_command_signal);
    }
    g_handlers = Handlers::Command;
}

void remove_fatal_signal_handlers() {
    if (g_handlers == Handlers::None) return;
    for (int sig = 1; sig < kMaxSignal; ++sig) {
        if (!g_handled[static_cast<std::size_t>(sig)]) continue;
        ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
        g_handled[static_cast<std::size_t>(sig)] = false;
    }
    g_handlers = Handlers::None;
}

void set_signal_terminal(int fd, std::string_view leave, std::string_view enter, const termios& outside,
                         const termios& inside) {
    g_term_set = 0;
    g_term.fd = fd;
    g_term.leave_len = std::min(leave.size(), g_term.leave.size());
    std::memcpy(g_term.leave.data(), leave.data(), g_term.leave_len);
    g_term.enter_len = std::min(enter.size(), g_term.enter.size());
    std::memcpy(g_term.enter.data(), enter.data(), g_term.enter_len);
    g_term.outside = outside;
    g_term.inside = inside;
    g_term_set = 1;
}

void clear_signal_terminal() { g_term_set = 0; }

void set_signal_line_release(void (*release)()) { g_line_release = release; }
void set_signal_trace_end(void (*end)()) { g_trace_end = end; }

// stderr can no longer be read by anyone: a terminal that was hung up (a dropped ssh
// session), a pipe whose reader went, a closed descriptor.
bool stderr_gone() {
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The note on stderr; false when it could not be written there.
bool say_exit_note() {
    const std::string_view note(g_exit_note.data(), g_exit_note_len);
    std::fflush(stderr);
    std::clearerr(stderr);
    const int n = std::fprintf(stderr, "iicadj: %.*s\n", static_cast<int>(note.size()), note.data());
    return n > 0 && std::fflush(stderr) == 0;
}

void keep_exit_note() {
    if (void (*keep)(std::string_view) = g_note_keeper) keep(std::string_view(g_exit_note.data(), g_exit_note_len));
}

void act_on_pending_signal() {
    const int sig = g_pending;
    if (sig == 0 || g_acting != 0 || g_deferring != 0) return;
    g_acting = 1;
    // With nobody to read stderr, the note goes where it can be found later, while the
    // records and the trace are still open.
    const bool kept = g_exit_note_len != 0 && stderr_gone();
    if (kept) keep_exit_note();
    // The ordinary way out, outside any handler: the terminal through curses, the port, the
    // monitor state, the trace. Their messages come after the terminal is back.
    run_exit_hooks();
    if (g_exit_note_len != 0 && !say_exit_note() && !kept) keep_exit_note();
    std::fflush(nullptr);  // a command's report on stdout too
    clear_signal_terminal();
    set_default(sig);
    unblock(sig);
    ::raise(sig);
    ::_exit(128 + sig);
}

SignalDeferral::SignalDeferral() { g_deferring = g_deferring + 1; }

SignalDeferral::~SignalDeferral() {
    g_deferring = g_deferring - 1;
    act_on_pending_signal();
}

int deferred_signal() { return g_pending; }

void set_signal_note_keeper(void (*keep)(std::string_view text)) { g_note_keeper = keep; }

void set_signal_exit_note(std::string_view text) {
    g_exit_note_len = std::min(text.size(), g_exit_note.size());
    std::memcpy(g_exit_note.data(), text.data(), g_exit_note_len);
}

bool take_continued() {
    if (g_continued == 0) return false;
    g_continued = 0;
    return true;
}

void install_resize_signal() {
    if (g_wake_pipe[0] >= 0) return;
    if (::pipe2(g_wake_pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        g_wake_pipe = {-1, -1};
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGWINCH, &sa, &g_previous_winch);
}

void remove_resize_signal() {
    if (g_wake_pipe[0] < 0) return;
    ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
    ::close(g_wake_pipe[0]);
    ::close(g_wake_pipe[1]);
    g_wake_pipe = {-1, -1};
}

int resize_fd() { return g_wake_pipe[0]; }

bool take_resize() {
    if (g_wake_pipe[0] >= 0) {
        std::array<char, 64> buf{};
        while (::read(g_wake_pipe[0], buf.data(), buf.size()) > 0) {
        }
    }
    if (g_winched == 0) return false;
    g_winched = 0;
    return true;
}
