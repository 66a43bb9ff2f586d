// The bus kinds: which row the options choose, and the combinations the parser refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/bus_kinds.h"
#include "cli/options.h"

namespace {

// The options a command line gives, or the parser's status when it refuses them.
struct Parsed {
    int status;
    AppOptions opts;
};

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "iicadj");
    words.push_back("probe");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Parsed p{};
    std::FILE* saved = stderr;
    stderr = std::tmpfile();  // the refusal's line is not what is checked here
    p.status = parse_options(static_cast<int>(words.size()), argv.data(), p.opts);
    std::fclose(stderr);
    stderr = saved;
    return p;
}

TEST(BusKinds, EachRowIsChosenByItsOptions) {
    const struct {
        std::vector<std::string> args;
        const char* kind;
    } cases[] = {
        {{}, "printer port"},
        {{"--port", "/dev/parport1"}, "printer port"},
        {{"--trace", "t.vcd"}, "printer port, traced"},
        {{"--i2c", "3"}, "i2c-dev adapter"},
        {{"--i2c", "3", "--trace", "t.vcd"}, "i2c-dev adapter"},
        {{"--simulate"}, "simulated port"},
        {{"--simulate", "--trace", "t.vcd"}, "simulated port"},
        {{"--simulate", "--i2c", "3"}, "simulated adapter"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        ASSERT_LT(p.status, 0) << testing::PrintToString(c.args);
        EXPECT_STREQ(bus_kind_for(p.opts).name, c.kind) << testing::PrintToString(c.args);
    }
}

TEST(BusKinds, APortTogetherWithAnotherBusIsRefusedByTheParser) {
    EXPECT_EQ(parse({"--simulate", "--port", "/dev/parport0"}).status, 2);
    EXPECT_EQ(parse({"--i2c", "3", "--port", "/dev/parport0"}).status, 2);
    EXPECT_EQ(parse({"--sim-fault", "absent"}).status, 2);  // a fault needs the simulated monitor
}

}  // namespace
