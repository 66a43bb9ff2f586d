// What every start of the program maps: SQLite only when a records file is opened, the
// PostgreSQL client and its chain (TLS, Kerberos, LDAP) only when a PostgreSQL target is, and the raster's drawing (Cairo,
// libchafa, GLib) only when a picture is drawn, so the program's own list of shared objects
// holds none of them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct PipeClose {
    void operator()(std::FILE* f) const { pclose(f); }
};

TEST(StartLibraries, NeitherThePostgreSQLClientsChainNorTheDrawingAtStart) {
    // The dynamic loader lists what it maps for the program and does not run it.
    const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + IICADJ_BINARY + "'";
    std::unique_ptr<std::FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    ASSERT_TRUE(pipe);
    std::string listed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) listed += buffer;
    ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
    for (const char* name : {"libsqlite3", "libpq", "libssl", "libcrypto", "libgssapi", "libldap", "libkrb5", "libcairo", "libchafa",
                             "libglib", "libpixman", "libfreetype", "iicadj_raster_paint"})
        EXPECT_EQ(listed.find(name), std::string::npos) << name << " in\n" << listed;
}

// A program without its drawing module beside it (or in ../lib/iicadj/modules) draws nothing and
// says why; every other command runs as before.
TEST(StartLibraries, WithoutTheDrawingModuleARasterSaysSoAndTheRestRuns) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("iicadj-nomodule-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(IICADJ_BINARY, dir / "iicadj", std::filesystem::copy_options::overwrite_existing);
    const std::string program = "'" + (dir / "iicadj").string() + "'";
    const auto run = [](const std::string& command, std::string& out) {
        std::unique_ptr<std::FILE, PipeClose> pipe(popen((command + " 2>&1").c_str(), "r"));
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
        return pipe ? WEXITSTATUS(pclose(pipe.release())) : -1;
    };
    std::string said;
    EXPECT_EQ(run(program + " raster --png '" + (dir / "r.png").string() + "' " + IICADJ_DEMO_DIR + "/CRT15S.SFD", said), 2);
    EXPECT_NE(said.find("libiicadj_raster_paint.so is not installed"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.png"));
    std::string version;
    EXPECT_EQ(run(program + " --version", version), 0) << version;
    std::filesystem::remove_all(dir);
}

}  // namespace
