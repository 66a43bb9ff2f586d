// -C DIR: a shop's central model directory used from any bench, as make -C does: the model
// files, MNT.WRK and every file named on the command line are taken in DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_fixture.h"

namespace {

namespace fs = std::filesystem;

class WorkDir : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::create_directories("central/models");
        fs::copy_file(fs::path(IICADJ_DEMO_DIR) / "CRT15S.SFD", "central/models/A.SFD");
    }
};

TEST_F(WorkDir, FileArgumentsAndOutputsAreTakenInTheDirectory) {
    // Reading, writing, and the bus-side files (--monitor-state, --trace) all land in DIR.
    RunResult r = run_args({"-C", "central/models", "model", "export-edid", "A.SFD", "e.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists("central/models/e.bin"));
    EXPECT_FALSE(fs::exists("e.bin"));

    r = run_args({"--dir=central", "-C", "models", "--simulate", "--monitor-state", "m.state", "--trace", "t.vcd",
                  "edid", "write", "e.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists("central/models/m.state")) << "each -C relative to the one before";
    EXPECT_TRUE(fs::exists("central/models/t.vcd"));

    r = run_args({"-C", "central/models", "model", "show", "--json", "A.SFD"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_)) << "the fixture is back where it was";
}

TEST_F(WorkDir, ADirectoryThatCannotBeEnteredIsAUsageErrorBeforeTheBus) {
    for (const char* dir : {"missing", "central/models/A.SFD"}) {
        SCOPED_TRACE(dir);
        const RunResult r = run_binary(std::string("-C ") + dir + " --simulate --monitor-state m.state probe");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(std::string("iicadj: cannot enter directory ") + dir + ": ")) << r.err;
        EXPECT_FALSE(fs::exists("m.state"));
    }
    // The screens' run enters DIR before it sets up the bus (and then finds no terminal here).
    const RunResult r = run_binary("-C central --simulate --monitor-state m.state");
    EXPECT_TRUE(fs::exists("central/m.state")) << r.err;
    EXPECT_FALSE(fs::exists("m.state"));
}

}  // namespace
