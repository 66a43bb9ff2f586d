// What the screens leave in the records: each screen run in process on the simulated monitor,
// with the program's own records wiring, and its event read back from the store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adjust/adjust.h"
#include "app/records_run.h"
#include "cli/options.h"
#include "eeprom/eeprom.h"
#include "model/files.h"
#include "model/select.h"
#include "model/sfd.h"
#include "records/sqlite_database.h"
#include "records/store.h"
#include "service/service.h"
#include "shell/help.h"
#include "shell/screen/main_frame.h"
#include "support/scratch_dir.h"
#include "support/sim_bus.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLuminanceFirst = 12;  // its items: contrast, brightness, ABL
// 50 is 0x32, the old value that the model-save test expects; the same test stores kSaved + 9,
// which is 59 or 0x3B. Changing this number means changing those two strings as well.
constexpr int kSaved = 50;
constexpr int kLimit = 100;

// A test queues its keys, runs a screen function to its end, then reads the store that open()
// wired up. The keys go in first because the screen takes them from the queue while it runs.
class RecordedScreens : public SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        scratch_ = std::make_unique<ScratchDir>("iicadj-recscreens");
        // Each adjustment starts from the same saved value, so an expected entry or sent value can
        // be written as kSaved plus or minus the steps made.
        for (std::size_t n = 0; n < FDATA.SaveADJData.size(); ++n) {
            FDATA.ADJ_Data[0][n] = static_cast<std::uint8_t>(0x10 + n);
            FDATA.ADJ_Data[2][n] = kLimit;
            FDATA.SaveADJData[n] = kSaved;
        }
    }
    void TearDown() override {
        // The records run goes before the scratch directory, so its database is closed while the
        // directory still stands; the simulated bus goes last, in the reverse of the set-up order.
        run_.reset();
        scratch_.reset();
        SimBusTest::TearDown();
    }

    // Returns void because the ASSERT macros need it. Call it before events() or last_event(),
    // which use run_ without checking it.
    void open(const std::string& target = "rec.db", std::int64_t timeout_ms = 3000) {
        // Station, operator and unit are the values last_event() compares with, so the two must
        // change together.
        AppOptions opts;
        opts.records_timeout_ms = timeout_ms;
        opts.simulate = true;
        opts.records = target;
        opts.records_spool = "spool.db";
        opts.station = "bench-9";
        opts.operator_name = "bo";
        opts.unit = "SN-1";
        ASSERT_EQ(RecordsRun::open(opts, run_), "");
        ASSERT_TRUE(run_);
    }

    // A failed listing is reported as a test failure and gives an empty list, so callers need no
    // error path of their own.
    std::vector<records::EventRow> events() {
        const auto found = run_->store().list({});
        EXPECT_TRUE(found.value) << found.error;
        return found.value.value_or(std::vector<records::EventRow>{});
    }

    // Relies on the store listing the newest event last. With no event it fails the test and
    // returns an empty row instead of calling back() on an empty vector.
    records::EventRow last_event() {
        const std::vector<records::EventRow> all = events();
        EXPECT_FALSE(all.empty());
        if (all.empty()) return {};
        EXPECT_EQ(all.back().unit, "SN-1");
        EXPECT_EQ(all.back().station, "bench-9");
        EXPECT_EQ(all.back().operator_name, "bo");
        return all.back();
    }

    // The last adjust event; a screen saved with Enter also saves the model file after it.
    records::EventRow adjust_event() {
        const std::vector<records::EventRow> all = events();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->action == records::kActionAdjust) return *it;
        // ADD_FAILURE and not FAIL, since FAIL returns without a value and this method has to
        // return a row.
        ADD_FAILURE() << "no adjust event";
        return {};
    }

    // Declared before run_: members are destroyed in reverse order, so the run would still go
    // before its directory if TearDown did not get to it.
    std::unique_ptr<ScratchDir> scratch_;
    std::unique_ptr<RecordsRun> run_;
};

TEST_F(RecordedScreens, AnAdjustmentScreenRecordsItsEntryAndLastSentValuesSavedOrLeft) {
    open();
    // Two steps right take contrast from 50 to 52, and Enter saves it; the record keeps the entry,
    // 50, and the last value sent, 52, but not the 51 between.
    keys({keys::kRight, keys::kRight, keys::kEnter});
    run(luminance_adj);
    records::EventRow e = adjust_event();
    EXPECT_EQ(e.action, records::kActionAdjust);
    EXPECT_EQ(e.result, records::Result::Ok);
    EXPECT_EQ(e.details["screen"], "LUMINANCE ADJUSTMENT");
    EXPECT_EQ(e.details["ended"], "saved");
    ASSERT_EQ(e.details["items"].size(), 3u);
    EXPECT_EQ(e.details["items"][0],
              (nlohmann::json{{"item", kLuminanceFirst}, {"title", "CONTRAST"}, {"entry", kSaved}, {"sent", kSaved + 2}}));
    // Brightness was not touched, so it has an entry value but null for sent.
    EXPECT_TRUE(e.details["items"][1]["sent"].is_null());

    // The second visit enters with the 52 saved by the first. One step left sends 51, and Esc
    // leaves without saving, yet the value sent is still recorded.
    keys({keys::kLeft, keys::kEsc});
    run(luminance_adj);
    e = adjust_event();
    EXPECT_EQ(e.details["ended"], "left");
    EXPECT_EQ(e.details["items"][0]["entry"], kSaved + 2);
    EXPECT_EQ(e.details["items"][0]["sent"], kSaved + 1);
    // Three steps were made over the two visits, so a count of 3 would mean that steps are
    // recorded and not screens.
    int adjustments = 0;
    for (const records::EventRow& r : events()) adjustments += r.action == records::kActionAdjust;
    EXPECT_EQ(adjustments, 2) << "one event a screen, not one a step";
}

// One confirmed command and the record expected of it. A null command_name means the record's
// command detail is not checked, as for the two EEPROM actions.
struct ServiceCase {
    const char* name;
    void (*command)();
    std::string keys;
    const char* action;
    const char* command_name;
    bool esc_declines = false;  // Esc, not N, declines (N is an answer there)
};

// GoogleTest finds this by overload and prints the case by name; without it a failure would show
// the struct's raw bytes.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
const ServiceCase kServiceCases[] = {
    {"PresetStart", adj_start, "Y", records::kActionService, "preset start"},
    {"PresetExit", adj_exit, "Y", records::kActionService, "preset exit"},
    {"Degauss", degauss_adj, "Y", records::kActionService, "degauss"},
    {"ElapsedTime", InitElapsedTime, "Y", records::kActionService, "elapsed-time reset"},
    {"SelfRaster", self_ras, "N", records::kActionService, "self raster", true},
    {"AllClear", eeprom_clr, "Y", records::kActionEepromClear, nullptr},
    {"InitEeprom", init_eep, "2", records::kActionEepromInit, nullptr},
};

class RecordedService : public RecordedScreens, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(RecordedService, IsRecordedWithItsOutcome) {
    const ServiceCase& c = GetParam();
    open();
    text(c.keys);
    run(c.command);
    const records::EventRow e = last_event();
    // An EEPROM action stores its intent before the write and its outcome after it, and both must
    // end up in one row.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.result, records::Result::Ok);
    if (c.command_name != nullptr) {
        EXPECT_EQ(e.details["command"], c.command_name);
    }
    if (e.action != records::kActionService) {
        EXPECT_TRUE(e.finished) << "an intent with its outcome";
    }
}

TEST_P(RecordedService, IsNotRecordedWhenDeclined) {
    open();
    keys({GetParam().esc_declines ? keys::kEsc : key_of_char('N')});
    run(GetParam().command);
    EXPECT_TRUE(events().empty());
}

// Each row of the table runs through both tests above, once confirmed and once declined.
INSTANTIATE_TEST_SUITE_P(Screens, RecordedService, ::testing::ValuesIn(kServiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedScreens, AFrameTheMonitorDidNotAcknowledgeIsRefused) {
    open();
    // Frame 1, byte 3: bytes count from zero with the address as 0, so the fourth byte of the
    // first frame gets no acknowledge. The command is still recorded, with another result.
    sim().faults().nacks.push_back({1, 3, false});
    text("Y");
    run(degauss_adj);
    EXPECT_EQ(last_event().result, records::Result::Refused);
}

TEST_F(RecordedScreens, InitEepromNamesTheBlocksAndTheEdidWriteItsBytes) {
    open();
    text("2");
    run(init_eep);
    EXPECT_EQ(last_event().details["blocks"], (nlohmann::json{"AC"}));

    // The pattern runs A0 to AF and repeats every 16 bytes, so the hex text in the record must
    // begin A0A1A2.
    for (std::size_t i = 0; i < FDATA.DDC_Data.DATA.size(); ++i) FDATA.DDC_Data.DATA[i] = static_cast<std::uint8_t>(0xA0 + i % 16);
    keys({keys::kEnter});  // the key that closes the verdict
    run([] { qz4_edid(); });
    const records::EventRow e = last_event();
    EXPECT_EQ(e.action, records::kActionEdidWrite);
    EXPECT_EQ(e.result, records::Result::Ok);
    EXPECT_EQ(e.details["edid"].get<std::string>().substr(0, 6), "A0A1A2");
    EXPECT_EQ(e.details["bytes_differing"], 0);
}

TEST_F(RecordedScreens, AModelSelectedThenSavedNamesTheFileAndTheChangedFields) {
    // The model file is the raw image of FDATA, so selecting it brings back the values already in
    // memory. The stream is a temporary, closed at the end of this statement, before the screen
    // reads the file.
    std::ofstream("M1.SFD", std::ios::binary).write(reinterpret_cast<const char*>(&FDATA), sizeof FDATA);
    open();
    keys({keys::kEnter});
    run([] { change_model(); });
    records::EventRow e = last_event();
    EXPECT_EQ(e.action, records::kActionModelSelect);
    EXPECT_EQ(e.details["file"], "M1.SFD");

    // One byte is changed after the selection, so the save must list exactly one field, 0x32 to
    // 0x3B.
    FDATA.SaveADJData[3] = kSaved + 9;
    run(data_save_auto);
    e = last_event();
    EXPECT_EQ(e.action, records::kActionModelSave);
    EXPECT_EQ(e.model, "M1.SFD");
    ASSERT_EQ(e.details["changed"].size(), 1u) << e.details.dump();
    EXPECT_EQ(e.details["changed"][0]["old"], "0x32");
    EXPECT_EQ(e.details["changed"][0]["new"], "0x3B");

    // The events after a selection carry the model.
    text("Y");
    run(degauss_adj);
    EXPECT_EQ(last_event().model, "M1.SFD");
}

// A records file another process holds locked: a write whose intent cannot be stored is not
// sent at all and says so; a command already done whose event is lost is said on the help box.
TEST_F(RecordedScreens, ALockedRecordsFileStopsTheWritesAndTheHelpBoxSaysALostRecord) {
    { const records::StoreOpened made = records::Store::open("rec.db"); ASSERT_TRUE(made.store) << made.error; }
    // A second connection plays the other process. The file was created and closed above, because
    // its tables could not be made once the exclusive lock is held.
    records::DatabaseOpened other = records::open_sqlite("rec.db");
    ASSERT_TRUE(other.db && other.db->exec("BEGIN EXCLUSIVE", {}).ok);
    // A short timeout, since each attempt to store an event has to wait it out against the lock.
    open("rec.db", 50);
    const struct {
        const char* name;
        std::function<void()> screen;
        char key;
    } writes[] = {{"init", init_eep, '2'}, {"clear", eeprom_clr, 'Y'}};
    // A known fill shows an untouched memory: after each refused write the bytes must still read
    // 0x5A.
    sim().fill_eeprom(0x5A);
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        keys({key_of_char(w.key)});
        run(w.screen);
        EXPECT_TRUE(sim().frames().empty()) << "a frame went to the monitor";
        EXPECT_EQ(sim().eeprom_bytes(0xAC, 0, 256), Bytes(256, 0x5A));
    }
    // The EDID write's verdict waits for a key: the line is read there.
    std::string verdict;
    // The callback copies row 19 when the key is taken, while the verdict is still on the screen;
    // after the run it may have been drawn over.
    keys_.push(keys::kEnter, [&] { verdict = row_text(19); });
    run([] { qz4_edid(); });
    EXPECT_NE(verdict.find("Records cannot be written: nothing sent"), std::string::npos) << verdict;
    EXPECT_TRUE(sim().frames().empty()) << "a frame went to the monitor";
    EXPECT_EQ(sim().eeprom_bytes(0xAE, 0x80, 128), Bytes(128, 0x5A));

    // Degauss stores its event after the command is done, so the lock cannot stop it and the event
    // is lost; the help box has to tell.
    text("Y");
    run(degauss_adj);
    draw_help_box();
    gethelp(10);
    EXPECT_NE(row_text(main_frame::kHelpBottom).find("a record was lost"), std::string::npos)
        << row_text(main_frame::kHelpBottom);
    // Ends the exclusive lock before TearDown closes the run's own connection to the file.
    other.db->exec("ROLLBACK", {});
}

// The notice keeps its count live and comes back after whatever drew the help box again.
TEST_F(RecordedScreens, TheHelpBoxSaysWhileTheRecordsAreOfflineHowManyWait) {
    // libpq takes a host that begins with a slash as a socket directory. This one does not exist,
    // so the connection fails without any server and the events wait in the spool.
    open("postgresql:///rec?host=" + (scratch_->path() / "nosocket").string());
    draw_help_box();
    // Each pass adds one degauss event, so the notice must read 1 waiting, then 2.
    for (int waiting = 1; waiting <= 2; ++waiting) {
        SCOPED_TRACE(waiting);
        text("Y");
        run(degauss_adj);
        draw_help_box();  // as a dialog or a screen leaves it
        gethelp(10);
        EXPECT_NE(row_text(main_frame::kHelpBottom).find("Records offline: " + std::to_string(waiting) + " waiting"),
                  std::string::npos)
            << row_text(main_frame::kHelpBottom);
        EXPECT_NE(row_text(main_frame::kHelpStripRow).find("MENU Move"), std::string::npos) << "the help line stays";
    }
}

}  // namespace
