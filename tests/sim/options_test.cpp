// The command line of the program: a bad option ends it with status 2, a one-line error
// and the usage on stderr, before the screen is touched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the built program as a child process through the shell and checks its exit status and the
// text it prints. run_program collects stderr only and gives it back with the status in an
// Outcome; the help test opens its own pipe because it needs stdout.
struct Outcome {
    int status = -1;
    std::string out;  // stdout and stderr, marked
};

Outcome run_program(const std::string& args) {
    // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
    // alone goes to /dev/null. The shell splits args into words, so one string can carry several
    // options.
    const std::string cmd = std::string(IICADJ_BINARY) + " " + args + " 2>&1 1>/dev/null </dev/null";
    Outcome o;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) o.out.append(buf, n);
    const int raw = ::pclose(p);
    // pclose gives a wait status, not the exit code; -1 marks an end that was not a normal exit.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

TEST(CommandLine, BadOptionsEndWithStatus2AndTheUsage) {
    const char* bad[] = {"--frobnicate",           "--port",         "--bus-khz 0",          "--bus-khz=26",
                         "--bus-khz 10x",          "--sim-fault=flaky --simulate", "--simulate=yes",
                         "--monitor-state m.state", "extra"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        const Outcome o = run_program(args);
        EXPECT_EQ(o.status, 2);
        // The error must come first, with the usage starting on a later line; an escape character
        // would mean terminal control output.
        EXPECT_TRUE(o.out.starts_with("iicadj: ")) << o.out;
        EXPECT_NE(o.out.find("\nUsage: iicadj"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find('\033'), std::string::npos) << "the screen was touched";
    }
}

TEST(CommandLine, HelpListsTheFaultsAndVersionAnswers) {
    const std::string cmd = std::string(IICADJ_BINARY) + " --help";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int raw = ::pclose(p);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    for (const char* word : {"--simulate", "--port", "--trace", "--bus-khz", "--monitor-state", "busy=N", "nack=M:K",
                             "stretch=N", "sda-low", "eeprom-ro", "corrupt=I"})
        EXPECT_NE(out.find(word), std::string::npos) << word;
    EXPECT_EQ(run_program("--version").status, 0);
}

TEST(CommandLine, UnwritableTraceEndsBeforeTheScreen) {
    // A missing directory makes opening the file fail whatever rights the user running the test
    // has.
    const Outcome o = run_program("--simulate --trace /nonexistent-dir/x.vcd");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("cannot write trace"), std::string::npos) << o.out;
}

}  // namespace
