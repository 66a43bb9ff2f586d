// What every start of the program maps: the PostgreSQL client and its chain (TLS, Kerberos,
// LDAP) are loaded only when a PostgreSQL target is opened, so the program's own list of
// shared objects holds none of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct PipeClose {
    void operator()(std::FILE* f) const { pclose(f); }
};

TEST(StartLibraries, NoneOfThePostgreSQLClientsChainAtStart) {
    // The dynamic loader lists what it maps for the program and does not run it.
    const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + IICADJ_BINARY + "'";
    std::unique_ptr<std::FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    ASSERT_TRUE(pipe);
    std::string listed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) listed += buffer;
    ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
    for (const char* name : {"libpq", "libssl", "libcrypto", "libgssapi", "libldap", "libkrb5"})
        EXPECT_EQ(listed.find(name), std::string::npos) << name << " in\n" << listed;
}

}  // namespace
