// The shipped program's screens in a terminal, with records: a service command run from the
// menu is in the records file while the program still runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/store.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

// From the start screen to the main menu.
bool reached_the_menu(TmuxSession& s) {
    for (int tries = 0; tries < 3 && !s.wait_for("MENU Move", 1500); ++tries) s.keys({"Enter"});
    return s.wait_for("MENU Move");
}

// The menu's DEGAUSS, confirmed, until the screen says it was done.
bool degaussed_from_the_menu(TmuxSession& s) {
    s.keys({"e"});
    if (!s.wait_for("DEGAUSS")) return false;
    s.keys({"u"});
    if (!s.wait_for("Do you want to DEGAUSS tube")) return false;
    s.keys({"y"});
    return s.wait_for("Your Monitor was degaussed");
}

TEST(RecordsE2E, ADegaussFromTheMenuIsRecordedWithTheUnit) {
    ScratchDir dir("iicadj-records-e2e", ScratchDir::Enter::No);
    copy_demo_models(dir.path());
    const fs::path db = dir.path() / "rec.db";
    TmuxSession s(std::string(IICADJ_BINARY) + " --simulate --records rec.db --unit 'T-1' --operator eve", 80, 25,
                  "tmux-256color", dir.str());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(reached_the_menu(s));
    ASSERT_TRUE(degaussed_from_the_menu(s));

    std::vector<records::EventRow> events;
    ASSERT_TRUE(s.wait_until([&] {
        if (!fs::exists(db)) return false;
        records::StoreOpened opened = records::Store::open(db.string());
        if (!opened.store) return false;
        const auto found = opened.store->list({});
        if (found.value) events = *found.value;
        return !events.empty();
    }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, records::kActionService);
    EXPECT_EQ(events[0].details["command"], "degauss");
    EXPECT_EQ(events[0].result, records::Result::Ok);
    EXPECT_EQ(events[0].unit, "T-1");
    EXPECT_EQ(events[0].operator_name, "eve");
    if (demo_models_built()) {
        EXPECT_TRUE(events[0].model.has_value()) << "the current model";
    }
}

// Records whose server does not answer: the help box's notice counts what waits, and QUIT
// ends with the line that says what is still waiting, once the terminal is back.
TEST(RecordsE2E, QuitSaysWhatStillWaitsWhenTheServerIsAway) {
    ScratchDir dir("iicadj-records-e2e", ScratchDir::Enter::No);
    copy_demo_models(dir.path());
    const std::string target = "postgresql:///rec?host=" + (dir.path() / "nosocket").string();
    TmuxSession s(std::string(IICADJ_BINARY) + " --simulate --records " + shell_quote(target) + " 2>err.txt", 80, 25,
                  "tmux-256color", dir.str());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(reached_the_menu(s));
    for (int waiting = 1; waiting <= 2; ++waiting) {
        ASSERT_TRUE(degaussed_from_the_menu(s));
        ASSERT_TRUE(s.wait_gone("Your Monitor was degaussed"));
        s.keys({"Escape"});
        ASSERT_TRUE(s.wait_for("Records offline: " + std::to_string(waiting) + " waiting"));
    }
    s.keys({"Left", "Enter"});
    ASSERT_TRUE(s.wait_for("  QUIT  "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("<< EXIT ADJUSTMENT >>"));
    EXPECT_TRUE(s.wait_for("Records offline: 2 waiting"));
    s.keys({"y"});
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_NE(text_of_file(dir.path() / "err.txt").find("records offline (the server does not answer): 2 waiting"),
              std::string::npos)
        << text_of_file(dir.path() / "err.txt");
}

}  // namespace
