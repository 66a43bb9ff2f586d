// A signal in the middle of a save, in a child process with the program's own handlers: a
// signal from outside lets the save finish and then ends the program with its status; a
// crash signal ends it at once and takes the temporary file with it; a second signal from
// another program (TERM, then INT) waits for the save like the first.
// Either way no temporary file is left and the file is whole, old or new.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/signals.h"

namespace {

namespace fs = std::filesystem;

int g_first = 0;
int g_second = 0;

void send_signals() {
    ::raise(g_first);
    if (g_second != 0) ::raise(g_second);
}

std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SignalDuringSave, LeavesNoTemporaryFileAndAWholeFile) {
    const struct {
        int first, second;
        bool saved;  // the new contents are in place
    } cases[] = {
        {SIGTERM, 0, true}, {SIGHUP, 0, true},        {SIGINT, 0, true},  {SIGUSR1, 0, true},
        {SIGPIPE, 0, true}, {SIGBUS, 0, false},       {SIGSEGV, 0, false}, {SIGTERM, SIGINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sigabbrev_np(c.first));
        std::string tmpl = (fs::temp_directory_path() / "iicadj-sigsave-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        const fs::path dir = tmpl;
        std::ofstream(dir / "state") << "old\n";

        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            install_fatal_signal_handlers();
            g_first = c.first;
            g_second = c.second;
            set_save_pause(send_signals);
            const std::string fresh = "new\n";
            write_via_temp((dir / "state").string(),
                           std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()), 0644);
            act_on_pending_signal();  // the main loop's next wait
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.first);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"state"});
        EXPECT_EQ(text_of(dir / "state"), c.saved ? "new\n" : "old\n");
        fs::remove_all(dir);
    }
}

}  // namespace
