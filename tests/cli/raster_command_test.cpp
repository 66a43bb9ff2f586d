// iicadj raster in process: the model and the monitor-state file in, a picture file out.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "model/sfd.h"
#include "raster/painter.h"
#include "sim/monitor.h"
#include "sim/monitor_state.h"
#include "support/files.h"

extern "C" const raster::Painter* iicadj_raster_painter();

namespace {

namespace fs = std::filesystem;

// The command finds the drawing module in the process when it is linked in, as here: this
// program is not where the program's own module lies beside it.
[[maybe_unused]] const raster::Painter* const kLinkedPainter = iicadj_raster_painter();

// A PNG file's pixels as the commands wrote it.
class PngFile {
public:
    explicit PngFile(const fs::path& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngFile() { cairo_surface_destroy(surface_); }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // Red, green, blue of one pixel, each 0-255.
    std::array<int, 3> rgb(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        std::uint32_t word = 0;
        std::memcpy(&word, row + 4 * x, sizeof word);
        return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)};
    }
    bool lit(int x, int y) const {
        const auto [r, g, b] = rgb(x, y);
        return r + g + b > 330;
    }
    // The lit width of a row: its last lit pixel less its first; -1 when none is lit.
    int lit_width(int y) const {
        int first = -1, last = -1;
        for (int x = 0; x < width(); ++x)
            if (lit(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? -1 : last - first;
    }

private:
    cairo_surface_t* surface_;
};

class RasterCommand : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        copy_demo_models(dir_);
        ASSERT_TRUE(fs::exists(dir_ / "CRT17A.SFD"));
    }
    RunResult raster(std::vector<std::string> args) {
        args.insert(args.begin(), "raster");
        return run_args(args);
    }
    void save_state(const SimMonitor& m) { ASSERT_TRUE(save_monitor_state((dir_ / "s.state").string(), m)); }

    // The row half a crosshatch cell below the middle, which crosses only the border lines.
    static constexpr int kRow = 255;
};

TEST_F(RasterCommand, OptionsThatDoNotGoTogetherAreRefusedWithStatus2) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases{
        {{}, "needs --png FILE, --svg FILE or --watch"},
        {{"--html", "p.html", "--png", "a.png"}, "give --watch as well"},
        {{"--watch", "--png", "a.png", "--monitor-state", "s"}, "--png and --svg are for one picture"},
        {{"--watch"}, "needs --monitor-state FILE"},
        {{"--png", "a.png", "--size", "640"}, "--size wants WIDTHxHEIGHT"},
        {{"--png", "a.png", "--size", "9000x10"}, "--size wants WIDTHxHEIGHT"},
        {{"--png", "a.png", "--mode", "31"}, "--mode wants a display mode from 1 to 30"},
        {{"NOSUCH.SFD", "--png", "a.png"}, "NOSUCH.SFD"},
        {{"--png", "-", "--svg", "-"}, "only one of --png and --svg"},
        {{"--png", "a.png", "--graphics", "sixel"}, "--graphics is for the live view"},
        {{"--watch", "--monitor-state", "s", "--graphics", "iterm"}, "--graphics wants symbols, sixel or kitty"},
        {{"--watch", "--monitor-state", "s", "--html", "p.html", "--graphics", "kitty"}, "not the page"},
    };
    for (const Case& c : cases) {
        const RunResult r = raster(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "a.png"));
    }
    fs::remove(dir_ / "MNT.WRK");
    const RunResult r = raster({"--png", "a.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no model named"), std::string::npos) << r.err;
}

TEST_F(RasterCommand, ThePictureTakesTheMonitorsValueUnderTheModelsCode) {
    // Without a state, the model's stored H-SIZE (140 of 255); then the monitor's own value
    // under the code the model gives H-SIZE (0x22).
    ASSERT_EQ(raster({"--png", "stored.png"}).status, 0);
    SimMonitor m;
    m.vcp_values()[0x22] = 255;
    save_state(m);
    const RunResult r = raster({"CRT17A.SFD", "--monitor-state", "s.state", "--png", "wide.png", "--svg", "wide.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const PngFile stored(dir_ / "stored.png"), wide(dir_ / "wide.png");
    ASSERT_TRUE(stored.ok() && wide.ok());
    EXPECT_EQ(wide.width(), 640);
    EXPECT_EQ(wide.height(), 480);
    EXPECT_GT(wide.lit_width(kRow), stored.lit_width(kRow) + 20);
    EXPECT_NE(text_of_file(dir_ / "wide.svg").find("<svg"), std::string::npos);
}

TEST_F(RasterCommand, SelfRasterByteAndAModeWithoutTiming) {
    SimMonitor m;
    m.set_eeprom_at(0xAE, 0x7A, 0xFF);  // full white
    save_state(m);
    ASSERT_EQ(raster({"--monitor-state", "s.state", "--png", "white.png", "--size", "320x240"}).status, 0);
    const PngFile white(dir_ / "white.png");
    ASSERT_TRUE(white.ok());
    EXPECT_EQ(white.width(), 320);
    EXPECT_TRUE(white.lit(160 + 7, 120 + 7));  // inside a crosshatch cell: lit all over

    // Mode 5 without its frequencies: the monitor has no signal to show.
    Bytes model = read_bytes(dir_ / "CRT17A.SFD");
    const std::size_t mode5 = offsetof(SFD, MData) + 4 * sizeof(Mode_Save) + offsetof(Mode_Save, Frequency);
    std::fill_n(model.begin() + static_cast<std::ptrdiff_t>(mode5), 8, 0);
    write_bytes(dir_ / "NOTIME.SFD", model);
    ASSERT_EQ(raster({"NOTIME.SFD", "--mode", "5", "--png", "none.png"}).status, 0);
    ASSERT_EQ(raster({"NOTIME.SFD", "--mode", "4", "--png", "four.png"}).status, 0);
    const PngFile none(dir_ / "none.png"), four(dir_ / "four.png");
    EXPECT_EQ(none.lit_width(100), -1);  // no crosshatch anywhere near the top
    const auto [r, g, b] = none.rgb(320 - 130, 240 - 25);
    EXPECT_GT(b, r + 50);  // the monitor's blue message box
    EXPECT_GT(four.lit_width(100), 300);
}

TEST_F(RasterCommand, APngToStandardOutput) {
    const RunResult r = raster({"--png", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
