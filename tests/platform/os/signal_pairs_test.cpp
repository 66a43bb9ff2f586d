// Several signals while a unit of work on the monitor must not be cut (a SignalDeferral), in
// a child process with the program's own handlers: a dropped ssh session's SIGHUPs, TERM sent
// twice, TERM and INT, a quick double Ctrl-C let the unit finish and then end the program
// with the first signal's status; only a second Ctrl-C a second or more after the first
// ends it at once. The signals carry the codes the kernel gives them (SI_KERNEL for the
// terminal's, SI_USER for kill()), sent with rt_sigqueueinfo, which may do so to itself.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/signals.h"

namespace {

struct Sent {
    int sig;
    int code;           // SI_USER: kill(); SI_KERNEL: the terminal or the kernel
    int pause_ms = 0;   // before this one
};

void send(const Sent& s) {
    if (s.pause_ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.pause_ms));
    siginfo_t info{};
    info.si_signo = s.sig;
    info.si_code = s.code;
    info.si_pid = ::getpid();
    info.si_uid = ::getuid();
    ::syscall(SYS_rt_sigqueueinfo, ::getpid(), s.sig, &info);
}

enum class Handlers { Command, Screens };

struct Child {
    pid_t pid = -1;
    int pipe = -1;  // the child writes one byte into it when its unit got to the end
};

struct End {
    bool finished = false;  // the unit got to its end
    int signal = 0;         // the signal the child ended with
};

Child start_child(Handlers handlers, const std::vector<Sent>& signals) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        if (handlers == Handlers::Command)
            install_command_signal_handlers();
        else
            install_fatal_signal_handlers();
        {
            const SignalDeferral unit;
            for (const Sent& s : signals) send(s);
            [[maybe_unused]] const ssize_t n = ::write(fds[1], "f", 1);
        }  // the program ends here for the noted signal
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

End end_of(const Child& child) {
    End end;
    char byte = 0;
    end.finished = ::read(child.pipe, &byte, 1) == 1;
    ::close(child.pipe);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

TEST(SignalPairs, OnlyADeliberateSecondInterruptCutsAUnit) {
    const struct {
        const char* what;
        std::vector<Sent> signals;
        bool at_once;
    } cases[] = {
        {"hang-up: the shell's SIGHUP, the kernel's", {{SIGHUP, SI_USER}, {SIGHUP, SI_KERNEL}}, false},
        {"TERM then TERM 20 ms later", {{SIGTERM, SI_USER}, {SIGTERM, SI_USER, 20}}, false},
        {"TERM then INT", {{SIGTERM, SI_USER}, {SIGINT, SI_USER}}, false},
        {"a double Ctrl-C", {{SIGINT, SI_KERNEL}, {SIGINT, SI_KERNEL, 50}}, false},
        {"Ctrl-C, then kill -INT a second later", {{SIGINT, SI_KERNEL}, {SIGINT, SI_USER, 1100}}, false},
        {"Ctrl-C, then the kernel's SIGHUP a second later", {{SIGINT, SI_KERNEL}, {SIGHUP, SI_KERNEL, 1100}}, false},
        {"Ctrl-C, then Ctrl-C a second later", {{SIGINT, SI_KERNEL}, {SIGINT, SI_KERNEL, 1100}}, true},
        {"TERM, Ctrl-C, Ctrl-C a second later",
         {{SIGTERM, SI_USER}, {SIGINT, SI_KERNEL}, {SIGINT, SI_KERNEL, 1100}},
         true},
    };
    // The children run at once: their pauses overlap.
    std::vector<std::pair<Handlers, Child>> children;
    for (Handlers handlers : {Handlers::Command, Handlers::Screens})
        for (const auto& c : cases) children.emplace_back(handlers, start_child(handlers, c.signals));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& c = cases[i % std::size(cases)];
        const Handlers handlers = children[i].first;
        SCOPED_TRACE(std::string(c.what) + (handlers == Handlers::Command ? " (command)" : " (screens)"));
        ASSERT_GT(children[i].second.pid, 0);
        const End end = end_of(children[i].second);
        if (c.at_once) {
            EXPECT_FALSE(end.finished) << "the unit was not cut";
            EXPECT_EQ(end.signal, c.signals.back().sig);
        } else {
            EXPECT_TRUE(end.finished) << "cut by signal " << end.signal;
            EXPECT_EQ(end.signal, c.signals.front().sig) << "ended with the first signal's status";
        }
    }
}

}  // namespace
