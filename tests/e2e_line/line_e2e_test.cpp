// build/iicadj as a line runs it: many `unit` processes on one PostgreSQL server, a unit killed
// mid-write, a server stopped mid-shift, the shift's report in a browser, and the station
// screen in a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "edid/decode.h"
#include "records/pg_database.h"
#include "records/store.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "support/files.h"
#include "support/pg_server.h"
#include "support/scratch_dir.h"
#include "support/matches.h"
#include "support/tmux.h"

// Starts the built program as separate processes or in a terminal session, then compares the
// traces a run leaves: exit status, output, event records and the simulated monitor's state file.
// The helpers split this up: spawn and wait_status run processes side by side, unit_events reads
// the records back through the store, and monitor_edid reads what reached the display. The tests
// share one PostgreSQL server, which the fixture starts when it finds it stopped, and keep their
// files in a scratch directory. Where a test needs two runs to overlap, it slows one with a
// simulated fault.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kModel = std::string(IICADJ_DEMO_DIR) + "/CRT15S.SFD";
constexpr int kStations = 16;
// Counted from the call of wait_status, not from the start of the process, so runs waited for one
// after another can each take this long.
constexpr auto kProcessBound = std::chrono::seconds(60);

// Makes an empty database for one test and returns its URI. The process id and a counter make up
// the name, so two calls in one program, or two test programs on one server, do not meet in the
// same records. A failure to create it is reported here, but the URI is returned all the same.
std::string fresh_database() {
    static int counter = 0;
    const std::string name = "line" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    records::DatabaseOpened admin = records::open_postgres(pg_server().uri());
    EXPECT_TRUE(admin.db && admin.db->connected()) << admin.error;
    if (admin.db) {
        EXPECT_TRUE(admin.db->exec("CREATE DATABASE " + name, {}).ok);
    }
    return pg_server().uri(name);
}

// build/iicadj with these arguments, started and not waited for; its output in out_file.
pid_t spawn(const std::vector<std::string>& args, const fs::path& out_file) {
    // The strings in words own the text that argv points into, so the vector is filled completely
    // before the first pointer is taken: a later growth could move the strings and leave argv
    // dangling.
    std::vector<std::string> words{IICADJ_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Truncated at each start, so a test may use one output file for several runs and read just
    // the last one's words.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: standard output must already be the file when
    // standard error is made a copy of it. Messages on either stream then end up in the same file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so 0 is success; the child gets this process's
    // environment.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// The exit status, or -1 after a signal; a process that outlives the bound is killed.
int wait_status(pid_t pid) {
    // Polls instead of blocking in waitpid, which has no timeout. WNOHANG gives 0 while the child
    // still runs and its pid once it has ended, and raw is filled in then.
    const auto until = std::chrono::steady_clock::now() + kProcessBound;
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            ADD_FAILURE() << "a unit process did not end within its bound";
            // Apart from -1, so that a caller expecting death by its own signal does not take a
            // timeout for it.
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int run(const std::vector<std::string>& args, const fs::path& out_file) { return wait_status(spawn(args, out_file)); }

// The 128 EDID bytes of a simulated monitor's state file.
edid::Block monitor_edid(const fs::path& state) {
    SimMonitor monitor;
    std::string error;
    EXPECT_TRUE(load_monitor_state(state.string(), monitor, error)) << error;
    edid::Block b{};
    // The EDID sits in the upper half of block 0xAE: byte 0 at offset 0x80, byte 127 at 0xFF.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = monitor.eeprom_at(0xAE, static_cast<std::uint8_t>(0x80 + i));
    return b;
}

// Upper-case digits without separators, 256 for a block, the form in which a unit's record keeps
// its EDID; the comparison with the record's text depends on both.
std::string hex_of(const edid::Block& b) {
    std::string out;
    char two[3];
    for (const std::uint8_t v : b) {
        std::snprintf(two, sizeof two, "%02X", v);
        out += two;
    }
    return out;
}

// Reads the records as they stand now, with a newly opened store at each call, and keeps the unit
// events alone. Callers name a spool file of their own, apart from those the stations use. A store
// that cannot be opened is a test failure and gives an empty list, so callers also check the size.
std::vector<records::EventRow> unit_events(const std::string& target, const fs::path& spool) {
    records::StoreOpened opened = records::Store::open(target, {.spool_path = spool.string()});
    EXPECT_TRUE(opened.store) << opened.error;
    if (!opened.store) return {};
    records::Read<std::vector<records::EventRow>> rows = opened.store->list({});
    EXPECT_TRUE(rows.value) << rows.error;
    std::vector<records::EventRow> units;
    // value_or gives a temporary that lives as long as the loop, so its events can be moved out; a
    // failed read gives an empty list here after the expectation above has reported it.
    for (records::EventRow& e : rows.value.value_or(std::vector<records::EventRow>{}))
        if (e.action == records::kActionUnit) units.push_back(std::move(e));
    return units;
}

// Gives each test a running server, a scratch directory and the command line of a station's `unit`
// run.
class LineE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pg_server().running()) {
            ASSERT_TRUE(pg_server().start().empty());
        }
    }
    void TearDown() override {
        // A test that stops the server may leave early on a failed assertion; started again here,
        // the server is there for whatever runs next.
        if (!pg_server().running()) (void)pg_server().start();
    }
    // Tests edit this list by position, so its order matters: index 2 is the monitor's state file,
    // index 6 the spool, the last word the code, and the third from the end the word `unit`.
    // Options put in at begin() + 1 land after --simulate and move the later indexes up by two.
    std::vector<std::string> unit_args(const std::string& target, const std::string& station, const std::string& code) {
        return {"--simulate", "--monitor-state", (dir_ / (station + ".state")).string(), "--records", target,
                "--records-spool", (dir_ / "spool.db").string(), "--station", station, "--made", "2024-W07",
                "unit", kModel, code};
    }
    ScratchDir dir_{"iicadj-line-e2e"};
};

// Two stations compete for each of eight codes, all sixteen started before the first is waited
// for. The outcome must be one pass and one refusal for a code, whichever station wins, and the
// records must name the winner and hold the very bytes found in its monitor.
TEST_F(LineE2E, SixteenStationsOnOneServerPassEachSerialOnceAndTheRecordsAgreeWithTheMonitors) {
    const std::string target = fresh_database();
    std::vector<pid_t> pids;
    std::vector<std::string> codes;
    for (int i = 0; i < kStations; ++i) {
        // With 16 stations the remainder is taken by 8: stations 3 and 11 both get SN1003.
        const std::string code = "SN" + std::to_string(1000 + i % (kStations / 2));
        codes.push_back(code);
        // Each station on its own spool, as each is its own PC.
        std::vector<std::string> args = unit_args(target, "st" + std::to_string(i), code);
        args[6] = (dir_ / ("spool" + std::to_string(i) + ".db")).string();
        pids.push_back(spawn(args, dir_ / ("out" + std::to_string(i))));
    }
    std::map<std::string, std::vector<int>> by_code;  // code -> stations that passed
    std::map<std::string, int> refused;
    for (int i = 0; i < kStations; ++i) {
        const int status = wait_status(pids[static_cast<std::size_t>(i)]);
        const std::string out = text_of_file(dir_ / ("out" + std::to_string(i)));
        // 0 is a pass and 4 a refusal over the serial; any other status means the run went wrong
        // and the counts below would say nothing.
        ASSERT_TRUE(status == 0 || status == 4) << "station " << i << ": " << status << " " << out;
        if (status == 0) by_code[codes[static_cast<std::size_t>(i)]].push_back(i);
        if (status == 4) {
            ++refused[codes[static_cast<std::size_t>(i)]];
            // Told who has it: passed already, or still being written at another station.
            EXPECT_TRUE(out.find("already passed") != std::string::npos || out.find("is held by st") != std::string::npos)
                << out;
            // Nothing was written: the monitor keeps the EDID it came with.
            const edid::Decoded d = edid::decode(monitor_edid(dir_ / ("st" + std::to_string(i) + ".state")));
            EXPECT_NE(d.serial_text(), std::optional<std::string>(codes[static_cast<std::size_t>(i)]));
        }
    }
    ASSERT_EQ(by_code.size(), static_cast<std::size_t>(kStations / 2));
    const std::vector<records::EventRow> events = unit_events(target, dir_ / "reader-spool.db");
    // Sixteen runs but eight events: a refused run leaves no unit event behind.
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kStations / 2));
    for (const records::EventRow& e : events) {
        const std::string code = e.details["code"];
        ASSERT_EQ(by_code[code].size(), 1u) << code;
        EXPECT_EQ(refused[code], 1) << code;
        const int station = by_code[code][0];
        EXPECT_EQ(e.station, "st" + std::to_string(station));
        EXPECT_EQ(e.result, records::Result::Ok);
        const edid::Block b = monitor_edid(dir_ / ("st" + std::to_string(station) + ".state"));
        EXPECT_EQ(e.details["edid"], hex_of(b)) << code;
        const edid::Decoded d = edid::decode(b);
        EXPECT_EQ(d.serial_text(), std::optional<std::string>(code));
        // The binary serial number is the code's digits: SN1003 without its first two letters is
        // 1003.
        EXPECT_EQ(d.serial, static_cast<std::uint32_t>(std::stoul(code.substr(2))));
    }
}

TEST_F(LineE2E, AUnitKilledMidWayIsIncompleteAndItsRescanIsARework) {
    const std::string target = (dir_ / "records.db").string();
    // The display answers only after a second of presence checks: time to be killed in.
    std::vector<std::string> args = unit_args(target, "st1", "SN42");
    // Placed before `unit`, among the program's general options.
    args.insert(args.begin() + 1, {"--sim-fault", "busy=30"});
    const pid_t pid = spawn(args, dir_ / "out1");
    bool begun = false;
    for (int i = 0; i < 1000 && !begun; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The unit's event is written before its outcome is known and reads as Incomplete until
        // then. Seeing it proves the process is past that point, so the kill below comes in the
        // middle of a unit and not before it.
        for (const records::EventRow& e : unit_events(target, dir_ / "r.db")) begun = begun || e.result == records::Result::Incomplete;
    }
    ASSERT_TRUE(begun) << text_of_file(dir_ / "out1");
    ::kill(pid, SIGKILL);
    // -1 confirms that the signal ended the process: a unit that had finished first would give its
    // own exit status, and there would be no cut-off unit to rescan.
    EXPECT_EQ(wait_status(pid), -1);
    const std::vector<records::EventRow> cut = unit_events(target, dir_ / "r.db");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].result, records::Result::Incomplete);

    // The same station, code and monitor file, this time without the fault, so the unit can run to
    // its end.
    std::vector<std::string> again = unit_args(target, "st1", "SN42");
    again.push_back("--json");
    ASSERT_EQ(run(again, dir_ / "out2"), 0) << text_of_file(dir_ / "out2");
    EXPECT_NE(text_of_file(dir_ / "out2").find("\"rework\": true"), std::string::npos) << text_of_file(dir_ / "out2");
    records::StoreOpened opened = records::Store::open(target);
    ASSERT_TRUE(opened.store);
    const records::Read<records::Report> report = opened.store->report({});
    ASSERT_TRUE(report.value);
    // Two tries at one serial are one unit: the cut-off try and the pass count together, and the
    // second try shows as the rework.
    EXPECT_EQ(report.value->total.units, 1);
    EXPECT_EQ(report.value->total.reworks, 1);
}

// Follows one station through an outage: a unit online, one refused with the server down, one
// passed from the station's own block, one refused outside it, then a unit after the restart that
// brings the waiting record in. All of the station's runs share one spool file, which is what
// carries the offline unit to the later process.
TEST_F(LineE2E, WithTheServerStoppedOnlyTheStationsOwnBlockOfSerialsPassesAndIsSentLater) {
    const std::string target = fresh_database();
    ASSERT_EQ(run(unit_args(target, "st1", "SN1"), dir_ / "o1"), 0) << text_of_file(dir_ / "o1");
    ASSERT_TRUE(pg_server().stop().empty());
    // Without a block of its own the station cannot tell whether the serial is used elsewhere, so
    // the unit ends with status 2 and not as an offline pass.
    EXPECT_EQ(run(unit_args(target, "st1", "SN1500"), dir_ / "o2"), 2);
    EXPECT_NE(text_of_file(dir_ / "o2").find("cannot be reached"), std::string::npos) << text_of_file(dir_ / "o2");
    std::vector<std::string> block = unit_args(target, "st1", "SN1500");
    // Three from the end is the word `unit`, so the option goes in ahead of it and the code stays
    // last, where the next case replaces it.
    block.insert(block.end() - 3, {"--offline-serials", "1000-1999"});
    ASSERT_EQ(run(block, dir_ / "o3"), 0) << text_of_file(dir_ / "o3");
    EXPECT_NE(text_of_file(dir_ / "o3").find("records offline"), std::string::npos) << text_of_file(dir_ / "o3");
    block.back() = "SN2500";  // outside the block
    EXPECT_EQ(run(block, dir_ / "o4"), 2);
    EXPECT_NE(text_of_file(dir_ / "o4").find("not in this station's block 1000-1999"), std::string::npos);

    ASSERT_TRUE(pg_server().start().empty());
    // The next unit sends what waited first.
    ASSERT_EQ(run(unit_args(target, "st1", "SN2"), dir_ / "o5"), 0) << text_of_file(dir_ / "o5");
    std::vector<std::string> codes;
    for (const records::EventRow& e : unit_events(target, dir_ / "reader.db")) {
        codes.push_back(e.details["code"]);
        EXPECT_EQ(e.result, records::Result::Ok);
    }
    // The order shows that the spooled unit was sent before the new one was recorded, and the
    // absence of SN2500 and of a second SN1500 that the two refused runs left no event.
    EXPECT_EQ(codes, (std::vector<std::string>{"SN1", "SN1500", "SN2"}));
    // Online again, the block's serial is as used as any other.
    EXPECT_EQ(run(unit_args(target, "st2", "SN1500"), dir_ / "o6"), 4);
}

// The page with a script of the test's own that measures it as the browser laid it out, in a
// frame of each width asked, all in one start of the browser; each frame tells the page
// around it what it measured and its document as laid out (dom), and the browser dumps that
// page. What each width measured, as JSON text; a width the browser did not measure has none.
std::map<int, std::string> measured_in_browser(const fs::path& page, const fs::path& dir,
                                               const std::vector<int>& widths) {
    // Works on a copy of the page with the probe added, so the report file under test stays as the
    // program wrote it.
    std::string html = text_of_file(page);
    const std::string probe = R"(<script>window.addEventListener('load', () => {
  const d = document.documentElement, w = window.innerWidth, r = {};
  r.width = w; r.scroll = d.scrollWidth;
  r.figures = [...document.querySelectorAll('.figure')].map(f => {
    const b = f.getBoundingClientRect(), dd = f.querySelector('dd');
    return {left: b.left, right: b.right, size: parseFloat(getComputedStyle(dd).fontSize), text: f.innerText};
  });
  const c = document.getElementById('chart').getBoundingClientRect();
  r.chart = {left: c.left, right: c.right, height: c.height};
  r.dom = d.outerHTML;
  parent.postMessage({width: w, text: JSON.stringify(r)}, '*');
});</script>)";
    // The last closing tag is the page's own end, so the probe stands after the elements it
    // measures; it waits for the load event before measuring.
    html.insert(html.rfind("</body>"), probe);
    const fs::path probed = dir / "probed.html";
    std::ofstream(probed) << html;
    const fs::path frame = dir / "frames.html";
    {
        std::ofstream out(frame);
        out << "<!DOCTYPE html><html><body style=\"margin:0\">";
        // The frames name the probed page by its file name alone, which works because both pages
        // are written to the same directory. Inside a frame the window's width is the frame's, so
        // a width rule in the page's style answers to 390 or 1280 and not to the browser's own
        // window.
        for (const int width : widths)
            out << "<iframe src=\"" << probed.filename().string() << "\" style=\"display:block;border:0;width:" << width
                << "px;height:900px\"></iframe>";
        // The id carries the width, so an answer is found whatever order the frames report in. The
        // text is set as textContent, which keeps the markup inside the JSON from becoming part of
        // the outer page.
        out << "<script>window.addEventListener('message', e => { const p = document.createElement('pre');"
            << " p.id = 'measured-' + e.data.width; p.textContent = e.data.text; document.body.appendChild(p); });"
            << "</script></body></html>";
    }
    // Chromium does not start its sandbox as root, so a run as root, as in many containers, has to
    // switch it off.
    const std::string chromium = std::string("chromium --headless --disable-gpu --no-first-run ") +
                                 "--disable-background-networking --disable-component-update --disable-sync " +
                                 "--user-data-dir=" + (dir / "profile-measure").string() +
                                 (::geteuid() == 0 ? " --no-sandbox" : "");
    const fs::path out = dir / "measured.html";
    const std::string cmd = "timeout 60 " + chromium + " --window-size=1400,1000 --virtual-time-budget=5000" +
                            " --dump-dom file://" + frame.string() + " >" + out.string() + " 2>/dev/null";
    std::map<int, std::string> measured;
    // An empty map stands for a browser that is absent, failed or ran out of time; the caller
    // fails on the first width it misses.
    if (std::system(cmd.c_str()) != 0) return measured;
    const std::string dom = text_of_file(out);
    for (const int width : widths) {
        const std::string tag = "<pre id=\"measured-" + std::to_string(width) + "\">";
        const std::size_t from = dom.find(tag);
        if (from == std::string::npos) continue;
        const std::size_t start = from + tag.size();
        // The dump escapes the text inside the element, so the first closing tag found is the real
        // end of the JSON, even though the JSON holds a whole document.
        std::string json = dom.substr(start, dom.find("</pre>", start) - start);
        // Undoes the dump's escaping, with &amp; last: a page's own &lt; arrives as &amp;lt; and
        // has to come out as &lt;. Decoding the ampersand first would make a bare < of it and
        // change the document being checked.
        for (std::size_t at = 0; (at = json.find("&lt;", at)) != std::string::npos;) json.replace(at, 4, "<");
        for (std::size_t at = 0; (at = json.find("&gt;", at)) != std::string::npos;) json.replace(at, 4, ">");
        for (std::size_t at = 0; (at = json.find("&quot;", at)) != std::string::npos;) json.replace(at, 6, "\"");
        for (std::size_t at = 0; (at = json.find("&amp;", at)) != std::string::npos;) json.replace(at, 5, "&");
        measured[width] = json;
    }
    return measured;
}

// Builds a shift with known results, one pass at st1, a pass and a failure at st2 and a cut-off
// unit at st3, then follows it from the written file to the page as a browser laid it out and read
// it.
TEST_F(LineE2E, TheHtmlReportShowsInABrowserOnADeskAndOnAPhone) {
    const std::string target = (dir_ / "records.db").string();
    ASSERT_EQ(run(unit_args(target, "st1", "SN1"), dir_ / "o"), 0);
    ASSERT_EQ(run(unit_args(target, "st2", "SN2"), dir_ / "o"), 0);
    std::vector<std::string> failing = unit_args(target, "st2", "SN3");
    failing.insert(failing.begin() + 1, {"--sim-fault", "eeprom-ro"});
    // A monitor whose EEPROM takes no writes: the unit runs to its end and fails, which is status
    // 1, unlike the refusals' 4.
    ASSERT_EQ(run(failing, dir_ / "o"), 1);
    {
        // A unit cut off mid-write: its intent is there, its outcome never came.
        records::StoreOpened opened = records::Store::open(target);
        ASSERT_TRUE(opened.store) << opened.error;
        records::SessionInfo session;
        session.station = "st3";
        session.operator_name = "kim";
        session.program_version = "test";
        session.bus = "simulated";
        ASSERT_TRUE(opened.store->start_session(session).ok());
        ASSERT_EQ(opened.store->reserve_serial({.serial = "SN4", .unit = "SN4", .model = "M"}).outcome,
                  records::Reservation::Outcome::Reserved);
        // No call finishes this event, so the report has to list SN4 as cut off. The store is
        // closed at the end of this block, before the report is made by another process.
        ASSERT_TRUE(opened.store->begin_event({records::kActionUnit, "SN4", "M",
                                               {{"serial_text", "SN4"}, {"claim", 1}, {"rework", false}}})
                        .ok());
    }
    const fs::path page = dir_ / "report.html";
    ASSERT_EQ(run({"--records", target, "records", "report", "--since", "2020-01-01", "--by", "station", "--html",
                   page.string()},
                  dir_ / "o"),
              0)
        << text_of_file(dir_ / "o");
    const std::string html = text_of_file(page);
    // Looked for before the test adds its own frames: the report must stand alone as one file,
    // without scripts or pictures fetched by a src attribute.
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
    EXPECT_TRUE(first_match(html, "<title>Production report, since 2020-01-01 00:00 \\([^)]+\\), "
                                  "made 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}</title>"))
        << html.substr(0, 600);
    // SVG paints in document order, so the last bar has to come before the line in the text for
    // the line to lie on top.
    EXPECT_LT(html.rfind("<rect"), html.find("<polyline class=\"yield\"")) << "the yield line is drawn over the bars";
    // The units' ticks are whole, evenly stepped numbers; both scales are titled.
    std::vector<long long> ticks;
    for (const Match& tick : all_matches(html, "class=\"tick units-tick\">([0-9]+)</text>"))
        ticks.push_back(std::stoll(tick[1]));
    ASSERT_GE(ticks.size(), 2u);
    // This also fixes the first tick at 0: for i = 1 the difference can equal ticks[1] only when
    // ticks[0] is zero. Ticks 0, 1, 2 pass; 1, 2, 3 do not.
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], ticks[1]) << html;
    EXPECT_NE(html.find(">Units per hour</text>"), std::string::npos);
    EXPECT_NE(html.find(">First-pass yield</text>"), std::string::npos);

    const std::string chromium = std::string("chromium --headless --disable-gpu --no-first-run ") +
                                 "--disable-background-networking --disable-component-update --disable-sync " +
                                 "--user-data-dir=" + (dir_ / "profile").string() + (::geteuid() == 0 ? " --no-sandbox" : "");
    // The picture goes next to the binary and not into the scratch directory, so that a person can
    // look at it.
    const fs::path output = fs::path(IICADJ_BINARY).parent_path() / "test-output";
    fs::create_directories(output);
    const std::string shot = chromium + " --window-size=1280,1000 --screenshot=" + (output / "line-report.png").string() +
                             " file://" + page.string() + " >" + (dir_ / "shot.log").string() + " 2>&1";
    ASSERT_EQ(std::system(("timeout 60 " + shot).c_str()), 0) << text_of_file(dir_ / "shot.log");
    EXPECT_GT(fs::file_size(output / "line-report.png"), 1000u);
    // The page as the browser laid it out, at a desk's width and a phone's, and its document
    // as the browser read it at the desk's.
    const std::map<int, std::string> measures = measured_in_browser(page, dir_.path(), {1280, 390});
    std::string dom;
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        const auto found = measures.find(width);
        ASSERT_NE(found, measures.end()) << "the browser measured nothing";
        const std::string& measured = found->second;
        // With exceptions off, text that is not JSON gives a discarded value, and the next line
        // can show what the browser really sent.
        const nlohmann::json m = nlohmann::json::parse(measured, nullptr, false);
        ASSERT_FALSE(m.is_discarded()) << measured;
        EXPECT_EQ(m["width"], width);
        EXPECT_LE(m["scroll"].get<double>(), width) << "no side scrolling: " << measured;
        ASSERT_EQ(m["figures"].size(), 5u) << measured;
        for (const auto& f : m["figures"]) {
            EXPECT_GE(f["left"].get<double>(), 0) << f;
            EXPECT_LE(f["right"].get<double>(), width) << f;
            EXPECT_GE(f["size"].get<double>(), 16) << "readable: " << f;
        }
        EXPECT_LE(m["chart"]["right"].get<double>(), width) << measured;
        EXPECT_GT(m["chart"]["height"].get<double>(), 100) << measured;
        // One document is enough for the rows below, since they check content and not layout.
        if (width == 1280) dom = m.value("dom", "");
    }
    // Each row as the browser read it: key, units, first-try passes, rework passes, failed, reworks, yield.
    const std::string row = "<tr class=\"(group|total)\"><th scope=\"row\">([^<]*)</th><td>([0-9]+)</td>"
                            "<td>([0-9]+)</td><td>([0-9]+)</td><td>([0-9]+)</td><td>([0-9]+)</td><td>([^<]*)</td>";
    std::map<std::string, std::vector<std::string>> rows;
    // Keyed by the row's heading, which is the second group of the pattern; the first just tells a
    // station's row from the total.
    for (const Match& m : all_matches(dom, row)) rows[m[2]] = {m[3], m[4], m[5], m[6], m[7], m[8]};
    EXPECT_EQ(rows["st1"], (std::vector<std::string>{"1", "1", "0", "0", "0", "100.0%"}));
    // One first-try pass over two units is 50.0%. The cut-off unit at st3 counts as a unit and as
    // failed, so the total is 2 passes over 4 units, again 50.0%.
    EXPECT_EQ(rows["st2"], (std::vector<std::string>{"2", "1", "0", "1", "0", "50.0%"}));
    EXPECT_EQ(rows["st3"], (std::vector<std::string>{"1", "0", "0", "1", "0", "0.0%"}));
    EXPECT_EQ(rows["Total"], (std::vector<std::string>{"4", "2", "0", "2", "0", "50.0%"}));
    const std::size_t failed = dom.find("<table id=\"failed-units\">");
    ASSERT_NE(failed, std::string::npos) << dom;
    // Cut down to the one table, since the station names also stand in the table of groups and
    // would match there.
    const std::string failed_rows = dom.substr(failed, dom.find("</table>", failed) - failed);
    for (const char* want : {">st2<", ">SN3<", "verify failed", ">st3<", ">kim<", ">SN4<", ">cut off<"})
        EXPECT_NE(failed_rows.find(want), std::string::npos) << want << "\n" << failed_rows;
    EXPECT_NE(dom.find("<p id=\"duplicates\">None"), std::string::npos);

}

// Drives the screen by what it shows: each input waits for the text that proves the step before it
// is done, so a slow machine delays the test but does not put keys into the wrong state.
TEST_F(LineE2E, TheStationScreenScansPassesRefusesAndReworksInATerminal) {
    const std::string cmd = std::string(IICADJ_BINARY) + " --simulate --station bench --made 2024-W07 line " + kModel;
    // The session runs in the scratch directory and the command names no records file, so the
    // records.db looked for at the end is the program's default in its working directory.
    TmuxSession t(cmd, 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    t.text("SN100");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("serial SN100, made 2024-W07"));
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    t.text("SN101");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("serial SN101, made 2024-W07"));
    ASSERT_TRUE(t.wait_for("2 units, first-pass yield 100.0%"));
    t.text("NODIGITS");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("has no digits"));
    // A code that has passed already is not written again without a yes: N here must leave the
    // unit alone, and the later Y on the same code makes it a rework.
    t.text("SN100");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Rework this unit? (Y/N)"));
    t.keys({"n"});
    ASSERT_TRUE(t.wait_for("unit untouched"));
    ASSERT_TRUE(t.wait_for("serial SN100 already passed"));
    // Scanned in one burst, code and Enter, as a scanner types: the question is put whole,
    // and the next label's burst (a Y inside) is no answer.
    t.burst({"SN100", "Enter"});
    ASSERT_TRUE(t.wait_for("Rework this unit? (Y/N)"));
    t.burst({"L27Y-20000013-X", "Enter"});
    ASSERT_TRUE(t.wait_for("that was a scan, not an answer"));
    // The burst was thrown away as a whole, so the question still stands and the single y below
    // can answer it.
    EXPECT_TRUE(t.wait_for("Rework this unit? (Y/N)", 1000));
    t.keys({"y"});
    ASSERT_TRUE(t.wait_for("serial SN100 (rework)"));
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station? (Y/N)"));
    t.keys({"y"});
    EXPECT_EQ(t.wait_exit(), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(dir_ / "records.db"));
}

TEST_F(LineE2E, AScannerBurstDuringAUnitIsRefusedAndNeverRunAfterIt) {
    // The display answers after a second and a half of presence checks: a unit long enough
    // for the next label to be scanned while it runs.
    const std::string cmd = std::string(IICADJ_BINARY) + " --simulate --sim-fault busy=30 --station st1 --made 2024-W07" +
                            " --monitor-state " + (dir_ / "st1.state").string() + " line " + kModel;
    TmuxSession t(cmd, 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    t.burst({"SN1", "Enter"});
    ASSERT_TRUE(t.wait_for("writing: do not unplug"));
    // Typed while SN1 is being written. Left in the input queue, it would start a unit on whatever
    // display is connected after the verdict.
    t.burst({"SN2", "Enter"});
    ASSERT_TRUE(t.wait_for("unit in progress: scan again after the verdict"));
    ASSERT_TRUE(t.wait_for("serial SN1, made 2024-W07"));
    ASSERT_TRUE(t.wait_for("a scan during the unit was refused"));
    // Nothing was kept for later: no second unit starts.
    EXPECT_FALSE(t.wait_for("writing: do not unplug", 1500));
    EXPECT_TRUE(t.wait_for("1 units, first-pass yield 100.0%"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station?"));
    t.keys({"y"});
    EXPECT_EQ(t.wait_exit(), std::optional<int>(0));
    // Screen, monitor and records have to agree: had SN2 been run late, it would show as this
    // monitor's serial or as a second event.
    EXPECT_EQ(edid::decode(monitor_edid(dir_ / "st1.state")).serial_text(), std::optional<std::string>("SN1"));
    const std::vector<records::EventRow> units = unit_events((dir_ / "records.db").string(), dir_ / "r.db");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].details["code"], "SN1");
}

// Makes the loser certain by letting the holder begin first: the scan goes in once the holder's
// unit is on record, and has to arrive while the holder is still running. The station must then
// refuse without offering a rework, because the serial has not passed anywhere yet.
TEST_F(LineE2E, AStationThatLosesTheRaceForASerialLeavesItsUnitUntouchedAndAsksNothing) {
    const std::string target = (dir_ / "records.db").string();
    const std::string cmd = std::string(IICADJ_BINARY) + " --simulate --station st2 --made 2024-W07 --records " + target +
                            " --monitor-state " + (dir_ / "st2.state").string() + " line " + kModel;
    TmuxSession t(cmd, 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    // Another station is on SN77 for two seconds: its display never answers within the bound.
    std::vector<std::string> holder = unit_args(target, "st1", "SN77");
    // The holder uses its own monitor file, st1.state, so a write to st2.state could come from the
    // station on screen alone.
    holder.insert(holder.begin() + 1, {"--sim-fault", "busy=100"});
    const pid_t pid = spawn(holder, dir_ / "holder");
    bool claimed = false;
    for (int i = 0; i < 1000 && !claimed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const records::EventRow& e : unit_events(target, dir_ / "r.db"))
            claimed = claimed || e.result == records::Result::Incomplete;
    }
    ASSERT_TRUE(claimed) << text_of_file(dir_ / "holder");
    t.burst({"SN77", "Enter"});
    ASSERT_TRUE(t.wait_for("still running: unit untouched"));
    EXPECT_TRUE(t.wait_for("Next: check the label"));
    t.keys({"y"});  // no question is open: a y is typed into the next code, nothing more
    EXPECT_FALSE(t.wait_for("Rework", 1000));
    // Status 1 is the holder's own failure at a display that did not answer; it was neither
    // refused nor killed.
    EXPECT_EQ(wait_status(pid), 1) << text_of_file(dir_ / "holder");
    // Takes the typed y out of the code field again before Esc asks to leave.
    t.keys({"BSpace", "Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station?"));
    t.keys({"y"});
    EXPECT_EQ(t.wait_exit(), std::optional<int>(0));
    // One unit, the holder's (failed: no display); the losing station's monitor was never written.
    const std::vector<records::EventRow> units = unit_events(target, dir_ / "r.db");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].station, "st1");
    EXPECT_NE(edid::decode(monitor_edid(dir_ / "st2.state")).serial_text(), std::optional<std::string>("SN77"));
}

TEST_F(LineE2E, FourRunsUnderOneNameOnOneCodePassItOnceAndTellTheOthersWhoHoldsIt) {
    // The same race on both kinds of records, first a SQLite file and then a PostgreSQL database;
    // the serial has to be claimed as strictly on one as on the other.
    for (const bool server : {false, true}) {
        const std::string target = server ? fresh_database() : (dir_ / "four.db").string();
        std::vector<pid_t> pids;
        for (int i = 0; i < 4; ++i) {
            // One PC driving four fixtures, started together: one station name (the host's),
            // one spool, a monitor each, the records made by whichever run comes first.
            std::vector<std::string> args = unit_args(target, "pc1", "SN4242");
            // The flag becomes 0 or 1 at the front of the name, 0fixture2.state and then
            // 1fixture2.state. With shared names the second round would find SN4242 in a monitor
            // from the first and take a refused run for one that wrote. It is set before the
            // insertion below moves the indexes.
            args[2] = (dir_ / (std::to_string(server) + "fixture" + std::to_string(i) + ".state")).string();
            args.insert(args.begin() + 1, {"--sim-fault", "busy=10"});
            pids.push_back(spawn(args, dir_ / ("four" + std::to_string(i))));
        }
        int passed = 0;
        for (int i = 0; i < 4; ++i) {
            const int status = wait_status(pids[static_cast<std::size_t>(i)]);
            const std::string out = text_of_file(dir_ / ("four" + std::to_string(i)));
            if (status == 0) {
                ++passed;
                continue;
            }
            EXPECT_EQ(status, 4) << out;
            // Which of the two a run says depends on timing: held while the winner is still at
            // work, already passed once it is done.
            EXPECT_TRUE(out.find("is held by pc1 (") != std::string::npos || out.find("already passed") != std::string::npos)
                << out;
            const edid::Decoded d =
                edid::decode(monitor_edid(dir_ / (std::to_string(server) + "fixture" + std::to_string(i) + ".state")));
            EXPECT_NE(d.serial_text(), std::optional<std::string>("SN4242")) << "a refused run wrote its monitor";
        }
        EXPECT_EQ(passed, 1) << (server ? "PostgreSQL" : "SQLite");
    }
}

TEST_F(LineE2E, TheStationScreenShowsAVerifyThatFailsAtOneByte) {
    // The fault spoils a byte of the data while the bus itself still answers, so the unit gets as
    // far as the read-back and fails there.
    const std::string cmd = std::string(IICADJ_BINARY) + " --simulate --sim-fault corrupt=20 line " + kModel;
    TmuxSession t(cmd, 80, 25, "tmux-256color", dir_.str());
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    t.text("SN7");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("verify failed: 1 byte read back different"));
    ASSERT_TRUE(t.wait_for("FAIL SN7 verify failed"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station?"));
    t.keys({"y"});
    // The status is the screen's, not the unit's: leaving in the normal way is 0 even after a
    // failed unit.
    EXPECT_EQ(t.wait_exit(), std::optional<int>(0));
}

}  // namespace
