// The command line: GNU options before or after the command, one line and a pointer to
// --help for every mistake, and a help text that lists everything the parser takes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "app_fixture.h"
#include "sim/faults.h"

namespace {

constexpr const char* kTryHelp = "Try 'iicadj --help' for more information.\n";

class CommandLine : public AppTest {};

TEST_F(CommandLine, EveryMistakeIsOneLineAPointerToHelpAndStatus2) {
    const char* bad[] = {"--frobnicate",
                         "-x",
                         "--port",
                         "--s",  // --simulate or --sim-fault
                         "--bus-khz 0",
                         "--bus-khz=26",
                         "--bus-khz 10x",
                         "--port=",
                         "--sim-fault=flaky --simulate",
                         "--simulate --sim-fault corrupt=1:1FF",
                         "--simulate=yes",
                         "--monitor-state m.state",
                         "--simulate --port /dev/parport1",
                         "--port /dev/parport1 --i2c /dev/i2c-1",
                         "extra",
                         "vcp",
                         "vcp get 16",
                         "vcp set 16",
                         "probe extra",
                         "--json vcp set 10 1",
                         "--json"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        const RunResult r = run_binary(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("iicadj: ")) << r.err;
        const auto first_end = r.err.find('\n');
        ASSERT_NE(first_end, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(first_end + 1), kTryHelp) << r.err;
    }
}

TEST_F(CommandLine, HelpListsEveryCommandOptionAndFaultAndEndsWithTheExitStatuses) {
    const RunResult r = run_binary("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const Command& c : command_table()) EXPECT_NE(r.out.find(std::string("  ") + c.name), std::string::npos) << c.name;
    for (const char* word : {"--simulate", "--port DEVICE", "--i2c BUS", "--trace", "--port-khz", "-b, --bus N", "--monitor-state",
                             "--sim-fault", "--ascii", "-h, --help", "-V, --version", "-o, --output FILE", "--json",
                             "--block", "--format", "current directory", "80x25", "-C, --dir DIR"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    for (const std::string& fault : sim_fault_names()) EXPECT_NE(r.out.find("    " + fault), std::string::npos) << fault;
    EXPECT_NE(r.out.find("corrupt=I[:X]"), std::string::npos);
    const auto statuses = r.out.rfind("Exit status:");
    ASSERT_NE(statuses, std::string::npos);
    const std::string tail = r.out.substr(statuses);
    EXPECT_NE(tail.find("  1  after QUIT"), std::string::npos) << tail;
    EXPECT_NE(tail.find("  2  a usage error"), std::string::npos) << tail;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

    // The short form and an unambiguous abbreviation are the same option.
    EXPECT_EQ(run_binary("-h").out, r.out);
    EXPECT_EQ(run_binary("--he").out, r.out);
}

TEST_F(CommandLine, VersionInBothForms) {
    for (const char* args : {"-V", "--version", "--vers"}) {
        SCOPED_TRACE(args);
        const RunResult r = run_binary(args);
        EXPECT_EQ(r.status, 0);
        // The version line, then the copyright and the licence as GNU programs give them.
        EXPECT_TRUE(r.out.starts_with("iicadj ")) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
        EXPECT_NE(r.out.find("\nCopyright (C) 2026 the iicadj developers\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nLicense GPLv2+: GNU GPL version 2 or later"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nThere is NO WARRANTY"), std::string::npos) << r.out;
    }
}

// A result that never reached standard output (a full disk, here /dev/full) is no success:
// one line says so and the status is 2, as for any file that cannot be written.
TEST_F(CommandLine, OutputThatCannotBeWrittenIsStatus2) {
    const std::string demo = IICADJ_DEMO_DIR;
    const std::vector<std::string> runs{"--version", "--help", "--simulate edid read", "--simulate vcp set 0x10 1",
                                        "model show " + demo + "/CRT17A.SFD", "--simulate eeprom backup -"};
    for (const std::string& args : runs) {
        SCOPED_TRACE(args);
        const std::string cmd = std::string(IICADJ_BINARY) + " " + args + " >/dev/full 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        const std::string err = read_text(dir_ / "err.txt");
        if (args.find("vcp") != std::string::npos) {  // prints nothing: nothing to lose
            EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
        EXPECT_EQ(err, "iicadj: cannot write standard output: No space left on device\n");
    }
}

TEST_F(CommandLine, OptionsGoBeforeOrAfterTheCommandAndDashDashEndsThem) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {{"--simulate", "probe"}, {"probe"}},
        {{"probe", "--simulate"}, {"probe"}},
        {{"vcp", "--simu", "set", "16", "--trace=t.vcd", "50"}, {"vcp", "set", "16", "50"}},
        {{"--simulate", "--", "vcp", "set", "0x10", "50"}, {"vcp", "set", "0x10", "50"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"iicadj"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        AppOptions opts;
        EXPECT_EQ(parse_options(static_cast<int>(words.size()), argv.data(), opts), -1);
        EXPECT_TRUE(opts.simulate);
        EXPECT_EQ(opts.command, c.command);
    }
    AppOptions none;
    char prog[] = "iicadj";
    char* only[] = {prog, nullptr};
    EXPECT_EQ(parse_options(1, only, none), -1);
    EXPECT_TRUE(none.command.empty()) << "iicadj alone starts the screens";
}

TEST_F(CommandLine, GlobalOptionsForTheOtherBackendsAreKept) {
    std::string a0 = "iicadj", a1 = "--i2c", a2 = "/dev/i2c-3", a3 = "--ascii";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    AppOptions opts;
    EXPECT_EQ(parse_options(4, argv, opts), -1);
    EXPECT_EQ(opts.i2c_device, "/dev/i2c-3");
    EXPECT_TRUE(opts.ascii);
    EXPECT_FALSE(opts.simulate);
}

TEST_F(CommandLine, UnwritableTraceEndsBeforeTheScreen) {
    const RunResult r = run_binary("--simulate --trace /nonexistent-dir/x.vcd");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write trace"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find('\033'), std::string::npos) << "the screen was touched";
}

// The fault table is the one grammar; the README's table of faults names every one of them.
TEST(FaultGrammar, ReadmeNamesEveryFault) {
    std::ifstream in(std::string(IICADJ_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& fault : sim_fault_names()) EXPECT_NE(readme.find("| `" + fault), std::string::npos) << fault;
}

}  // namespace
