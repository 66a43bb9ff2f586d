// One PostgreSQL server for the whole program.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/pg_environment.h"
#include "support/pg_server.h"

namespace {
[[maybe_unused]] ::testing::Environment* const pg_environment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<PgEnvironment>().release());
}  // namespace

namespace {

// A test program killed before its end cannot stop its server: the next cluster made stops
// and removes it, and leaves the clusters of running programs (this one's) alone.
TEST(PgServerTest, TheClusterOfAProgramThatDiedIsStoppedByTheNext) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        PgServer orphan;
        const std::string made = orphan.create();
        const std::string dir = made.empty() ? orphan.socket_dir().string() : "";
        (void)!::write(pipe_fds[1], dir.c_str(), dir.size());
        ::_exit(0);  // no destructor: the server runs on, as after a SIGKILL
    }
    ::close(pipe_fds[1]);
    char buffer[512] = {};
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer - 1);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(n, 0) << "the child made no cluster";
    const std::filesystem::path orphan_dir(std::string(buffer, static_cast<std::size_t>(n)));
    ASSERT_TRUE(std::filesystem::exists(orphan_dir / "data" / "postmaster.pid"));

    PgServer next;
    ASSERT_EQ(next.create(), "");
    EXPECT_FALSE(std::filesystem::exists(orphan_dir)) << orphan_dir;
    EXPECT_TRUE(std::filesystem::exists(pg_server().socket_dir())) << "a running program's cluster stays";
    next.destroy();
}

}  // namespace
