// What the monitor takes from the bar screens: value frames by send rule, the confirm frames
// and pauses of Enter, and what Enter and Esc leave in the model record and file.
#include <algorithm>
#include <string>
#include <vector>

#include "adjust/adjust.h"
#include "adjust_fixture.h"

namespace {

// set_vcp's own pause after the stop condition of every frame.
constexpr std::uint64_t kFrameSettleMs = 5;
constexpr std::uint64_t kValueGapMs = kFrameSettleMs + 30;

TEST_F(AdjustTest, SendBeforeKeySendsOnEntryAndOnEveryPass) {
    FDATA.SaveADJData[24] = 50;
    FDATA.SaveADJData[25] = 60;
    press({keys::kRight, keys::kDown, keys::kEsc});
    run(balance2_adj);
    // Each cursor key is two reads: the old value goes out once more, then the new one.
    const std::vector<Vcp> expected = {{code_of(24), 50}, {code_of(24), 50}, {code_of(24), 51},
                                       {code_of(24), 51}, {code_of(25), 60}};
    EXPECT_EQ(frames(), expected);
    for (std::size_t i = 0; i < frame_count(); ++i) EXPECT_EQ(gap_after(i), kValueGapMs) << "frame " << i;
    EXPECT_EQ(monitor_->vcp(static_cast<std::uint8_t>(code_of(24))), 51) << "the monitor keeps the last value after Esc";
    EXPECT_EQ(FDATA.SaveADJData[24], 50);
}

TEST_F(AdjustTest, SendAfterValueKeySendsOnlyAfterValueKeys) {
    FDATA.SaveADJData[19] = 0;
    FDATA.SaveADJData[20] = 60;
    press(keys::kEnter);  // colour number 1
    press({keys::kDown, keys::kRight, keys::kUp, keys::kLeft, key_of_char('x'), keys::kHome, keys::kEsc});
    run(bias_adj);
    // Left on 0 still sends 0; Up, Down and other keys send nothing.
    const std::vector<Vcp> expected = {{code_of(20), 61}, {code_of(19), 0}, {code_of(19), 0}};
    EXPECT_EQ(frames(), expected);
    for (std::size_t i = 0; i < frame_count(); ++i) EXPECT_EQ(gap_after(i), kValueGapMs) << "frame " << i;
}

TEST_F(AdjustTest, SendAfterValueKeySendsNothingOnEntry) {
    press(keys::kEsc);
    run(luminance_adj);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(monitor_->vcp(static_cast<std::uint8_t>(code_of(12))), sim::kVcpUnset);
}

// Enter after one Right on the top item: the confirm frames with the pause after each, and
// the screen's saved values in the record and the file.
struct CommitCase {
    const char* name;
    void (*open)();
    int prompts;
    int first_item, items;
    std::vector<Vcp> confirm;
    std::vector<std::uint64_t> pauses;  // after each confirm frame, up to the next or the end
    bool saved_before_last_pause;       // the drive screen writes its file, then settles
};
void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

const CommitCase kCommits[] = {
    {"Geometry", fos_adj, 1, 0, 6, {{0xEA, 0}}, {150}, false},
    {"Balance", balance1_adj, 0, 6, 6, {{0xEC, 0}}, {150}, false},
    {"Pwm", balance2_adj, 0, 24, 3, {{0xEC, 0}}, {150}, false},
    {"Drive", drive_adj, 1, 15, 4, {{0xEB, 1}}, {200}, true},
    {"Bias", bias_adj, 1, 19, 5, {{0xEB, 1}, {0xEC, 0}}, {250, 150}, false},
    {"Luminance", luminance_adj, 0, 12, 3, {{0xEC, 0}}, {250}, false},
};

class Commit : public AdjustTest, public ::testing::WithParamInterface<CommitCase> {};

// The model file as it stood at every terminal refresh, with the number of pauses taken by
// then. Every pause refreshes the terminal just before it begins.
class FileProbe final : public ScreenView {
public:
    FileProbe(const ModelDir& dir, const VirtualClock& clock) : dir_(dir), clock_(clock) {}
    void refresh() override { seen.push_back({clock_.sleeps.size(), dir_.file()}); }
    // The file when pause number n (0-based) began.
    std::vector<std::uint8_t> file_at_pause(std::size_t n) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->first == n) return it->second;
        ADD_FAILURE() << "no refresh before pause " << n;
        return {};
    }
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> seen;

private:
    const ModelDir& dir_;
    const VirtualClock& clock_;
};

TEST_P(Commit, EnterSendsTheConfirmFramesAndStoresTheScreensValues) {
    const CommitCase& c = GetParam();
    ModelDir dir;
    SFD before = FDATA;
    for (int i = 0; i < c.prompts; ++i) press(keys::kEnter);
    press({keys::kRight, keys::kEnter});
    run(c.open);

    const std::vector<Vcp> sent = frames();
    ASSERT_GE(sent.size(), c.confirm.size());
    const std::size_t first_confirm = sent.size() - c.confirm.size();
    EXPECT_EQ(std::vector<Vcp>(sent.begin() + static_cast<long>(first_confirm), sent.end()), c.confirm);
    EXPECT_EQ(sent[first_confirm - 1], (Vcp{code_of(c.first_item), kSaved + 1})) << "the last value frame";
    for (std::size_t i = 0; i < c.pauses.size(); ++i)
        EXPECT_EQ(gap_after(first_confirm + i), kFrameSettleMs + c.pauses[i]) << "after confirm frame " << i;

    before.SaveADJData[static_cast<std::size_t>(c.first_item)] = kSaved + 1;
    if (c.open == fos_adj) before.Cal_Mnt[0][0] = kSaved + 1;
    for (int i = 1; i < 6; ++i)  // mode 1 keeps all six geometry values
        if (c.open == fos_adj) before.Cal_Mnt[0][static_cast<std::size_t>(i)] = kSaved;
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof FDATA), 0) << "the record holds more than the screen's values";
    EXPECT_EQ(dir.file(), ModelDir::record()) << "the model file is not the record";
}

TEST_P(Commit, WritesTheFileBeforeOrAfterTheLastPauseAsTheScreenDoes) {
    const CommitCase& c = GetParam();
    ModelDir dir;
    const std::vector<std::uint8_t> file_before = dir.file();
    FileProbe probe(dir, clock_);
    set_screen_view(&probe);
    for (int i = 0; i < c.prompts; ++i) press(keys::kEnter);
    press({keys::kRight, keys::kEnter});
    run(c.open);

    ASSERT_FALSE(clock_.sleeps.empty());
    EXPECT_EQ(clock_.sleeps.back(), c.pauses.back()) << "the commit does not end with its last pause";
    const std::vector<std::uint8_t> at_pause = probe.file_at_pause(clock_.sleeps.size() - 1);
    ASSERT_NE(dir.file(), file_before);
    EXPECT_EQ(at_pause, c.saved_before_last_pause ? dir.file() : file_before);
}

INSTANTIATE_TEST_SUITE_P(Screens, Commit, ::testing::ValuesIn(kCommits),
                         [](const auto& info) { return std::string(info.param.name); });

class Abandon : public AdjustTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(Abandon, EscAfterChangesStoresWritesAndConfirmsNothing) {
    const CommitCase& c = GetParam();
    ModelDir dir;
    const std::vector<std::uint8_t> file_before = dir.file();
    const SFD before = FDATA;
    for (int i = 0; i < c.prompts; ++i) press(keys::kEnter);
    // 0x8D and 0x9B are characters beyond ASCII (i grave, cent): they neither commit nor leave.
    press({keys::kEnd, keys::kDown, keys::kPgDn, 0x008D, 0x009B, keys::kEsc});
    run(c.open);

    EXPECT_EQ(keys_.left(), 0u);
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof FDATA), 0);
    EXPECT_EQ(dir.file(), file_before);
    for (const Vcp& f : frames()) EXPECT_TRUE(f.code >= code_of(0) && f.code <= code_of(26)) << f;
    // The next opening starts again from the saved values.
    for (int i = 0; i < c.prompts; ++i) press(keys::kEnter);
    press(keys::kEsc, [&] { EXPECT_EQ(adjdat[static_cast<std::size_t>(c.first_item)], kSaved); });
    run(c.open);
}

INSTANTIATE_TEST_SUITE_P(Screens, Abandon, ::testing::ValuesIn(kCommits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdjustTest, ColourNumberGoesOutAsItsLowByte) {
    ModelDir dir;  // Enter writes the model file
    press({keys::kBackspace});
    type("258");
    press({keys::kEnter, keys::kEnter});
    run(drive_adj);
    EXPECT_EQ(frames(), (std::vector<Vcp>{{0xEB, 2}}));
}

TEST_F(AdjustTest, EscAtTheColourPromptStillOpensTheScreenWithColourZero) {
    ModelDir dir;  // Enter writes the model file
    RefreshProbe probe;
    set_screen_view(&probe);
    press({keys::kEsc, keys::kEnter});
    run(bias_adj);
    EXPECT_EQ(frames(), (std::vector<Vcp>{{0xEB, 0}, {0xEC, 0}}));
    EXPECT_TRUE(probe.ever([](const CellScreen& s) { return text_of(s, 5, 43, 63) == "<< BIAS ADJUSTMENT >>"; }));
}

TEST_F(AdjustTest, EscDuringThePresenceWaitLeavesAsEscOnTheScreen) {
    start_monitor(SimFaults{.absent = true});
    ModelDir dir;
    const std::vector<std::uint8_t> file_before = dir.file();
    put_cell(40, 10, 'x', 0x4F);  // something in the area, to see it cleared
    keys_.push_waiting(keys::kEsc);
    run(balance1_adj);
    EXPECT_EQ(keys_.left(), 0u);
    EXPECT_GT(clock_.now_ms(), 0u);
    EXPECT_EQ(char_at(40, 10), ' ');
    EXPECT_EQ(attr_at(40, 10) & 0x70, 0x70);
    EXPECT_NE(char_at(32, 5), 0xC9) << "the box was drawn";
    EXPECT_EQ(current_window(), TextWindow{});
    EXPECT_EQ(dir.file(), file_before);
    EXPECT_TRUE(monitor_->frames().empty());
}

TEST_F(AdjustTest, ScreenOpensOnceTheDisplayAnswers) {
    start_monitor(SimFaults{.busy_checks = 3});
    press(keys::kEsc);
    run(balance1_adj);
    ASSERT_EQ(frame_count(), 1u);
    EXPECT_EQ(frames()[0], (Vcp{code_of(6), kSaved}));
    EXPECT_GE(port_->frame_ms[0], 3u * 50) << "the first frame went out before the display answered";
}

}  // namespace
