/*
 * Exercises the command that switches the monitor's raster mode by writing one EEPROM byte. It
 * checks the window and the Esc exit, the frame and stored byte for each answer, and the handling
 * of a byte the monitor refuses. For the refusal a screen view of its own replaces the fixture's
 * probe, so that at each refresh the error row can be set against the number of frames already
 * closed.
 */
#include <gtest/gtest.h>

#include "service/service.h"
#include "service/service_test.h"

namespace {

class SelfRasterTest : public ServiceTest {};

constexpr std::uint8_t kRasterBlock = 0xAE;
constexpr std::uint8_t kRasterOffset = 0x7A;
const char* const kError = " Data transmission ERROR! Please check your system!";

TEST_F(SelfRasterTest, WindowAndEscLeaveWithoutSending) {
    press({key_of_char('q'), keys::kEnter, keys::kEsc});
    run(self_ras);
    ASSERT_EQ(keys_.reads.size(), 3u);
    const Cells& s = keys_.reads[0].cells;
    expect_box(s, 17, 11, 63, 20, 0x1F);
    expect_text(s, 24, 11, "<< Changing Self Raster Mode >>", 0x9B);
    expect_box(s, 20, 13, 60, 15, 0x7F);
    expect_text(s, 22, 14, " Do you want to change Self Raster ? ", 0x70);
    expect_text(s, 21, 17, "'Y' Key : will change to user's SelfOSD!!", 0x1F);
    expect_text(s, 21, 18, "'N' Key : will return to full white!!", 0x1F);
    EXPECT_TRUE(keys_.reads[2].cells == keys_.reads[0].cells);
    EXPECT_TRUE(frames_sent().empty());
    EXPECT_TRUE(clock_.sleeps.empty());
    expect_cleared(g_screen.cells, 16, 5, 63, 20);
}

TEST_F(SelfRasterTest, YesWritesTheUserDisplayAndNoFullWhite) {
    // N is an answer here, not a way out: it writes 0xFF where Y writes 0x00, and only that byte
    // and the checksum differ (0x84 ^ 0xFF = 0x7B).
    const struct {
        char key;
        Bytes frame;
    } cases[] = {{'y', {0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0x00, 0x84}},
                 {'N', {0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, 0xFF, 0x7B}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        start_monitor({});
        // Neither 0x00 nor 0xFF, so the later check proves that the command wrote the byte.
        bus_.monitor().set_eeprom_at(kRasterBlock, kRasterOffset, 0x55);
        press({key_of_char(c.key)});
        run(self_ras);
        EXPECT_EQ(frames_written(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(bus_.monitor().eeprom_at(kRasterBlock, kRasterOffset), c.frame[7]);
        ASSERT_FALSE(clock_.sleeps.empty());
        EXPECT_EQ(clock_.sleeps.back(), 100u);
        for (const ScreenProbe::Shot& shot : probe_.shots) EXPECT_NE(text_in(shot.cells, 10, 15, 6), " Data ");
        expect_cleared(g_screen.cells, 16, 5, 63, 20);
    }
}

// Counts the frames the monitor has closed at each terminal refresh: a frame is closed by its stop.
struct StopWatch final : ScreenView {
    const SimMonitor* monitor = nullptr;
    std::vector<std::size_t> closed;
    std::vector<std::string> at_error_row;
    // Both lists grow by one per refresh, so the same index in each means the same moment.
    void refresh() override {
        closed.push_back(monitor->frames().size());
        at_error_row.push_back(row_text(15, 10, 10 + 50));
    }
};

TEST_F(SelfRasterTest, RefusedThirdByteStopsTheFrameShowsTheErrorThenStops) {
    SimFaults faults;
    faults.nacks = {{1, 2}};
    start_monitor(faults);
    StopWatch watch;
    watch.monitor = &bus_.monitor();
    // Must follow start_monitor, whose restart installs probe_ as the view.
    set_screen_view(&watch);
    press({key_of_char('y')});
    run(self_ras);
    EXPECT_EQ(frames_sent(), (std::vector<Bytes>{{0x6E, 0x50, 0x85}}));

    // The message stays its second with the frame still open; then the stop, then a second.
    ASSERT_GE(clock_.sleeps.size(), 2u);
    EXPECT_EQ(clock_.sleeps[clock_.sleeps.size() - 2], 1000u);
    EXPECT_EQ(clock_.sleeps.back(), 1000u);
    ASSERT_GE(watch.closed.size(), 2u);
    const std::size_t message = watch.closed.size() - 2;
    EXPECT_EQ(watch.at_error_row[message], kError);
    // Column 10 lies outside the cleared rectangle, which starts at 16, so the final clearing
    // cannot have hidden a leftover of the message here.
    EXPECT_EQ(attr_at(10, 15), 0x07) << "the message did not put back what it covered";
    EXPECT_EQ(watch.closed[message], 0u) << "the stop came before the message";
    EXPECT_EQ(watch.closed.back(), 1u) << "no stop before the last wait";
    EXPECT_TRUE(bus_.lines_released()) << "the bus was left held";
    expect_cleared(g_screen.cells, 16, 5, 63, 20);
}

}  // namespace
