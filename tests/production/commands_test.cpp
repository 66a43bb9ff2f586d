// The line's commands in process, on the program's own wiring: their statuses and outputs.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/backends.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "line_fixture.h"

namespace line_test {
namespace {

// What one command line left behind: its exit status and the full text of both streams. The -1
// does not outlive iicadj(), which puts the parser's answer in its place before it does anything
// else with the status.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Takes the stream over: it is closed here, so each one can be read once. The rewind is needed
// because the command left the position at the end of its output, and because C wants a reposition
// between writing and reading on one stream. With an element size of 1, fread counts bytes, so a
// short last chunk is appended at its true length and a count of 0 ends the loop.
std::string slurp(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
    std::fclose(f);
    return s;
}

class LineCommands : public LineTest {
protected:
    // Runs a command line given without the program's name, which is put in front as argv[0]. The
    // pointers in argv lead into the strings of args, so args must not grow or shrink once they
    // are taken; that is why the insert comes first.
    Outcome iicadj(std::vector<std::string> args) {
        args.insert(args.begin(), "iicadj");
        std::vector<char*> argv;
        for (std::string& w : args) argv.push_back(w.data());
        // By C convention argv ends with a null pointer that argc does not count, hence the count
        // comes from args and not from argv.
        argv.push_back(nullptr);
        AppOptions opts;
        Outcome r;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        r.status = parse_options(static_cast<int>(args.size()), argv.data(), opts);
        // A negative answer from the parser means there is a command to run. With zero or more the
        // parse has settled the status, nothing runs, and both temporary files are read back
        // empty.
        if (r.status < 0) {
            CommandIo io{out, err, false};
            r.status = run_command(opts, io, open_command_bus);
        }
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    const std::string model_ = std::string(IICADJ_DEMO_DIR) + "/CRT15S.SFD";
};

// The rows run in order against records that last from one to the next. The first passes SN1, so
// the second is told it already passed and gets 4, and the third needs --rework to get 0 again.
// Moving these three breaks them; later rows use other codes so that an earlier pass cannot be
// what refuses them.
TEST_F(LineCommands, UnitEndsWithTheStatusOfWhatHappened) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"--simulate", "unit", model_, "SN1"}, 0, "PASS SN1 serial SN1, made "},
        {{"--simulate", "unit", model_, "SN1"}, 4, "NOT TESTED SN1: serial SN1 already passed on "},
        {{"--simulate", "--rework", "unit", model_, "SN1"}, 0, "(rework)"},
        {{"--simulate", "--sim-fault", "absent", "unit", model_, "SN2"}, 1, "did not answer"},
        {{"--simulate", "unit", model_, "NODIGITS"}, 2, "has no digits"},
        {{"--simulate", "--serial-slice", "9-1", "unit", model_, "SN3"}, 2, "--serial-slice wants FROM-TO"},
        {{"--simulate", "--made", "2024-W60", "unit", model_, "SN3"}, 2, "--made wants YYYY-Www"},
        {{"--simulate", "--made", "2024-03", "unit", model_, "SN3"}, 2, "write the ISO week, 2024-W03"},
        {{"--simulate", "unit", "missing.SFD", "SN3"}, 2, "cannot open missing.SFD"},
        {{"--port", (scratch_->path() / "parport9").string(), "unit", model_, "SN4"}, 3, "parport9 does not exist"},
        {{"--simulate", "--records", scratch_->str(), "unit", model_, "SN5"}, 2, "records: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = iicadj(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // The two streams are searched as one text, so a row fixes what is said but not on which
        // stream.
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    }
    // No --records: records.db in the working directory.
    EXPECT_TRUE(std::filesystem::exists("records.db"));
}

// What `unit --json` prints and what the unit's event records are one object: the same keys
// in the same order, the record adding only the claim it ran under.
TEST_F(LineCommands, TheUnitsJsonIsTheRecordedDetails) {
    const Outcome r = iicadj({"--simulate", "--json", "unit", model_, "SN7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::ordered_json printed = nlohmann::ordered_json::parse(r.out);
    records::StoreOpened opened = records::Store::open("records.db");
    ASSERT_TRUE(opened.store) << opened.error;
    // The id printed under "event" is what joins the output to its record; both sides below
    // describe that one run.
    const records::Read<records::EventRow> event = opened.store->find_event(printed["event"].get<std::string>());
    ASSERT_TRUE(event.value) << event.error;
    std::vector<std::string> printed_keys, recorded_keys;
    for (const auto& [k, v] : printed.items()) printed_keys.push_back(k);
    for (const auto& [k, v] : event.value->details.items())
        if (k != "claim") recorded_keys.push_back(k);
    std::sort(printed_keys.begin(), printed_keys.end());  // the records keep JSON keys sorted
    // Only the printed keys were sorted. The recorded ones are compared in the order the store
    // gave them, so this also holds the store to sorted keys.
    EXPECT_EQ(recorded_keys, printed_keys);
    EXPECT_EQ(event.value->details["serial_text"], printed["serial_text"]);
    EXPECT_EQ(event.value->details["result"], "pass");
    // The loop above left this key out of the comparison, so its presence needs a check of its
    // own.
    EXPECT_TRUE(event.value->details.contains("claim"));
    EXPECT_EQ(r.out.find("PASS"), std::string::npos);  // JSON only
}

TEST_F(LineCommands, TheReportAsJsonHasTheTotalsAndAGroupPerKey) {
    ASSERT_EQ(iicadj({"--simulate", "--station", "a", "unit", model_, "SN1"}).status, 0);
    ASSERT_EQ(iicadj({"--simulate", "--station", "b", "unit", model_, "SN2"}).status, 0);
    // The read-only EEPROM makes the write fail its read-back, which gives the report one failure.
    // Station a now has one pass, and b has one pass and one failure.
    ASSERT_EQ(iicadj({"--simulate", "--station", "b", "--sim-fault", "eeprom-ro", "unit", model_, "SN3"}).status, 1);
    const Outcome r = iicadj({"records", "report", "--by", "station", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // A vector comparison fixes the order as well as the names: ordered_json keeps the keys as
    // they were printed.
    EXPECT_EQ(keys, (std::vector<std::string>{"since", "until", "zone", "made", "units", "passed", "first_try_passes",
                                              "rework_passes", "failed", "tries", "reworks", "first_pass_yield",
                                              "failures", "failed_units", "duplicates", "groups"}));
    EXPECT_EQ(j["units"], 3);
    EXPECT_EQ(j["passed"], 2);
    EXPECT_EQ(j["failed"], 1);
    // Two of three units passed at their first try, about 0.667; a decimal fraction is compared
    // with a tolerance.
    EXPECT_NEAR(j["first_pass_yield"].get<double>(), 2.0 / 3.0, 1e-9);
    ASSERT_EQ(j["groups"].size(), 2u);
    EXPECT_EQ(j["groups"][1]["key"], "b");
    EXPECT_EQ(j["groups"][1]["units"], 2);
    EXPECT_EQ(j["groups"][1]["failures"][0]["reason"], "verify failed");
    ASSERT_EQ(j["failed_units"].size(), 1u);
    const nlohmann::ordered_json& failed = j["failed_units"][0];
    EXPECT_EQ(failed["station"], "b");
    EXPECT_EQ(failed["code"], "SN3");
    EXPECT_EQ(failed["serial"], "SN3");
    EXPECT_EQ(failed["reason"], "verify failed");
    EXPECT_NE(failed["detail"].get<std::string>().find("read back different"), std::string::npos) << failed;
    EXPECT_EQ(j["duplicates"], nlohmann::ordered_json::array());
    // A grouping or a date the command cannot read ends with status 2, the status of a refused
    // code in the table above.
    const Outcome bad = iicadj({"records", "report", "--by", "week"});
    EXPECT_EQ(bad.status, 2);
    const Outcome since = iicadj({"records", "report", "--since", "yesterday"});
    EXPECT_EQ(since.status, 2);
}

}  // namespace
}  // namespace line_test
