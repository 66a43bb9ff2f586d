// The geometry screen's mode prompt: mode 1 against other modes, refused modes, Esc.
#include <string>
#include <vector>

#include "adjust/adjust.h"
#include "adjust_fixture.h"

namespace {

constexpr const char* kNotWorking = " This mode is not working. Please check Mode Info. ";

class GeometryTest : public AdjustTest {
protected:
    void enter_mode(const char* digits) {
        press(keys::kBackspace);  // the field offers the last mode
        type(digits);
        press(keys::kEnter);
    }
    // The prompt as it was shown, from the refresh before its first key.
    static std::string prompt_row(const CellScreen& s) { return text_of(s, 17, 30, 72); }
};

TEST_F(GeometryTest, EnterOnAnotherModeConfirmsButKeepsTheRecord) {
    ModelDir dir;
    const std::vector<std::uint8_t> file_before = dir.file();
    enter_mode("3");
    press({keys::kPgUp, keys::kEnter});
    run(fos_adj);
    EXPECT_EQ(mode_no, 3);
    ASSERT_FALSE(frames().empty());
    EXPECT_EQ(frames().back(), (Vcp{0xEA, 0}));
    EXPECT_EQ(frames()[frame_count() - 2], (Vcp{code_of(0), kSaved + 10})) << "the adjusted value reached the monitor";
    EXPECT_EQ(dir.file(), file_before) << "the record changed for a mode other than 1";
    EXPECT_EQ(FDATA.Cal_Mnt[0][0], 0);
}

TEST_F(GeometryTest, ModeOneStoresSetsOfSixAndTheNextOpeningShowsThem) {
    ModelDir dir;
    enter_mode("1");
    press({keys::kDown, keys::kEnd, keys::kEnter});  // H-SIZE to its limit
    press(keys::kEnter);                              // the prompt again offers 1
    press(keys::kEsc, [] { EXPECT_EQ(row_text(10, 37, 39), "100"); });
    run([] {
        fos_adj();
        fos_adj();
    });
    EXPECT_EQ(FDATA.SaveADJData[1], kLimit);
    EXPECT_EQ(FDATA.Cal_Mnt[0][1], kLimit);
    EXPECT_EQ(FDATA.Cal_Mnt[0][0], kSaved);
    EXPECT_EQ(dir.file(), ModelDir::record());
}

// A mode marked not working and a number the mode table has no entry for are refused alike.
struct RefusedCase {
    const char* name;
    const char* digits;
    int mode;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedMode : public GeometryTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedMode, ShowsTheMessageWaitsAndSendsNothing) {
    const RefusedCase& c = GetParam();
    FDATA.MData[1].Work = 0;  // mode 2
    RefreshProbe probe;
    set_screen_view(&probe);
    enter_mode(c.digits);
    press(keys::kEnter, [&] {
        // The next opening offers the refused number.
        EXPECT_NE(prompt_row(g_screen).find(std::to_string(c.mode)), std::string::npos) << prompt_row(g_screen);
    });
    press(keys::kEsc);
    run([] {
        fos_adj();
        fos_adj();
    });
    EXPECT_EQ(mode_no, c.mode);
    EXPECT_TRUE(monitor_->frames().empty());
    EXPECT_TRUE(probe.ever([](const CellScreen& s) { return text_of(s, 15, 10, 60) == kNotWorking; }));
    EXPECT_FALSE(probe.ever([](const CellScreen& s) { return s.cells[5 * 80 + 32].ch == 0xC9; })) << "the box was drawn";
    // The message's own second, then one more.
    const std::vector<unsigned> tail(clock_.sleeps.end() - 2, clock_.sleeps.end());
    EXPECT_EQ(tail, (std::vector<unsigned>{1000, 1000}));
}

INSTANTIATE_TEST_SUITE_P(Modes, RefusedMode,
                         ::testing::Values(RefusedCase{"NotWorking", "2", 2}, RefusedCase{"AboveTable", "31", 31},
                                           RefusedCase{"Negative", "65535", -1},
                                           RefusedCase{"FarAbove", "32767", 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, EscAtThePromptKeepsTheModeAndSendsNothing) {
    mode_no = 4;
    put_cell(40, 12, 'x', 0x4F);
    press(keys::kEsc);
    run(fos_adj);
    EXPECT_EQ(mode_no, 4);
    EXPECT_TRUE(monitor_->frames().empty());
    EXPECT_EQ(char_at(40, 12), ' ');
    EXPECT_EQ(attr_at(40, 12) & 0x70, 0x70);
}

}  // namespace
