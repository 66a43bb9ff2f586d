// The picture measured from its pixels: where the crosshatch's border lines stand, how the
// ramp's steps are lit, what the monitor shows by itself.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "raster/paint/colour.h"
#include "raster/paint/draw.h"
#include "raster/levels.h"
#include "raster/picture.h"
#include "raster/paint/shape.h"

namespace {

using raster::Item;
using raster::Picture;
using raster::RasterInput;

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kRest = 127;   // the middle of 0-254
constexpr int kItemLimit = 254;

RasterInput with(std::initializer_list<std::pair<Item, int>> values) {
    RasterInput input = raster::middle_input();
    for (const auto& [item, value] : values) input.items[static_cast<std::size_t>(item)] = {value, kItemLimit};
    return input;
}

bool lit(const raster::Pixel& p) { return p.r + p.g + p.b > 3 * 110; }

// The first and last lit pixel of a row or a column: the raster's white border lines.
std::optional<int> first_lit_in_row(const Picture& p, int y) {
    for (int x = 0; x < p.width(); ++x)
        if (lit(p.at(x, y))) return x;
    return std::nullopt;
}
std::optional<int> last_lit_in_row(const Picture& p, int y) {
    for (int x = p.width() - 1; x >= 0; --x)
        if (lit(p.at(x, y))) return x;
    return std::nullopt;
}
std::optional<int> first_lit_in_column(const Picture& p, int x) {
    for (int y = 0; y < p.height(); ++y)
        if (lit(p.at(x, y))) return y;
    return std::nullopt;
}
std::optional<int> last_lit_in_column(const Picture& p, int x) {
    for (int y = p.height() - 1; y >= 0; --y)
        if (lit(p.at(x, y))) return y;
    return std::nullopt;
}

struct Edges {
    int left, right, top, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Rows and columns half a crosshatch cell off the middle, so they cross no inner line.
constexpr int kCell = 30;  // 480 pixels of raster across 16 cells at rest
constexpr int kMidRow = kH / 2 + kCell / 2;
constexpr int kMidColumn = kW / 2 + kCell / 2;
constexpr int kNearTopRow = kH / 2 - 5 * kCell - kCell / 2;
constexpr int kNearBottomRow = kH / 2 + 5 * kCell + kCell / 2;

Edges edges_of(const Picture& p) {
    return {first_lit_in_row(p, kMidRow).value_or(-1), last_lit_in_row(p, kMidRow).value_or(-1),
            first_lit_in_column(p, kMidColumn).value_or(-1), last_lit_in_column(p, kMidColumn).value_or(-1)};
}
int width_at(const Picture& p, int y) { return last_lit_in_row(p, y).value_or(0) - first_lit_in_row(p, y).value_or(0); }

// The centre pixel of a cell of the crosshatch (column, row) at rest geometry.
raster::Pixel cell_pixel(const Picture& p, double column, double row) {
    const raster::Frame f = raster::nominal_frame(p.width(), p.height());
    const double u = -1.0 + 2.0 * (column + 0.5) / raster::kCrossColumns;
    const double v = -1.0 + 2.0 * (row + 0.5) / raster::kCrossRows;
    return p.at(static_cast<int>(f.cx + u * f.half_w), static_cast<int>(f.cy + v * f.half_h));
}
raster::Pixel ramp_step(const Picture& p, int step) { return cell_pixel(p, raster::kRampFirstColumn + step, raster::kRampRow); }

TEST(RasterPicture, TheMiddleValuesGiveASquareCentredPattern) {
    const Picture p(raster::middle_input(), {kW, kH});
    const Edges e = edges_of(p);
    EXPECT_NEAR(e.left, kW - 1 - e.right, 1);
    EXPECT_NEAR(e.top, kH - 1 - e.bottom, 1);
    // 16 x 12 square cells: the raster is 4:3.
    EXPECT_NEAR(e.width() * 3.0, e.height() * 4.0, 8.0);
    // Straight sides, level top and bottom.
    EXPECT_NEAR(*first_lit_in_row(p, kNearTopRow), e.left, 1);
    EXPECT_NEAR(*first_lit_in_row(p, kNearBottomRow), e.left, 1);
    EXPECT_NEAR(*first_lit_in_column(p, kW / 2 - 7 * kCell - kCell / 2), e.top, 1);
    EXPECT_NEAR(width_at(p, kNearTopRow), width_at(p, kNearBottomRow), 1);
}

TEST(RasterPicture, SizeAndPositionMoveTheBorderEachItsOwnWay) {
    const Edges small = edges_of(Picture(with({{Item::HSize, 0}}), {kW, kH}));
    const Edges rest = edges_of(Picture(with({}), {kW, kH}));
    const Edges big = edges_of(Picture(with({{Item::HSize, kItemLimit}}), {kW, kH}));
    EXPECT_LT(small.width(), rest.width());
    EXPECT_LT(rest.width(), big.width());
    EXPECT_GT(big.width() - rest.width(), rest.width() / 10);  // plain to see
    EXPECT_NEAR(small.left + small.right, rest.left + rest.right, 2);  // about the middle
    EXPECT_NEAR(small.height(), rest.height(), 1);

    const Edges left = edges_of(Picture(with({{Item::HPosi, 0}}), {kW, kH}));
    const Edges right = edges_of(Picture(with({{Item::HPosi, 200}}), {kW, kH}));
    EXPECT_LT(left.left, rest.left);
    EXPECT_LT(rest.left, right.left);
    EXPECT_NEAR(left.width(), right.width(), 1);

    const Edges tall = edges_of(Picture(with({{Item::VSize, kItemLimit}}), {kW, kH}));
    EXPECT_GT(tall.height(), rest.height());
    EXPECT_NEAR(tall.width(), rest.width(), 1);
    const Edges up = edges_of(Picture(with({{Item::VPosi, kItemLimit}}), {kW, kH}));
    EXPECT_LT(up.top, rest.top);
    EXPECT_NEAR(up.height(), rest.height(), 1);
}

TEST(RasterPicture, TrapezoidMakesTopAndBottomWidthsDiffer) {
    for (const auto& [value, sign] : std::vector<std::pair<int, int>>{{0, -1}, {kRest, 0}, {kItemLimit, 1}}) {
        const Picture p(with({{Item::Trapezoid, value}}), {kW, kH});
        const int difference = width_at(p, kNearTopRow) - width_at(p, kNearBottomRow);
        SCOPED_TRACE("TRAPEZOID " + std::to_string(value));
        if (sign == 0)
            EXPECT_NEAR(difference, 0, 1);
        else
            EXPECT_GT(difference * sign, 10);
    }
}

// How far the left side stands out at mid-height against near the top: positive when bowed out.
int left_bow(const Picture& p) { return *first_lit_in_row(p, kNearTopRow) - *first_lit_in_row(p, kMidRow); }
// How far the left side leans: its x near the top less its x near the bottom.
int left_lean(const Picture& p) { return *first_lit_in_row(p, kNearTopRow) - *first_lit_in_row(p, kNearBottomRow); }

TEST(RasterPicture, SidesBowWithPincushionAndPinBalanceAndLeanWithParallelogramAndTilt) {
    struct Case {
        Item item;
        int (*measure)(const Picture&);
        int sign;  // pin balance bows the left side inward (to the right) as it rises
    };
    for (const Case& c : {Case{Item::Pcc, left_bow, 1}, Case{Item::PinBalance, left_bow, -1},
                          Case{Item::Parallelogram, left_lean, 1}, Case{Item::Tilt, left_lean, 1}}) {
        SCOPED_TRACE("item " + std::to_string(static_cast<int>(c.item)));
        const int low = c.sign * c.measure(Picture(with({{c.item, 0}}), {kW, kH}));
        const int rest = c.sign * c.measure(Picture(with({{c.item, kRest}}), {kW, kH}));
        const int high = c.sign * c.measure(Picture(with({{c.item, kItemLimit}}), {kW, kH}));
        EXPECT_NEAR(rest, 0, 1);
        EXPECT_LT(low, rest - 3);
        EXPECT_GT(high, rest + 3);
    }
    // Pin balance bows both sides the same way, the pincushion each side its own way.
    const Picture pcc(with({{Item::Pcc, kItemLimit}}), {kW, kH});
    const Picture balance(with({{Item::PinBalance, kItemLimit}}), {kW, kH});
    EXPECT_GT(width_at(pcc, kMidRow), width_at(pcc, kNearTopRow) + 5);
    EXPECT_NEAR(width_at(balance, kMidRow), width_at(balance, kNearTopRow), 2);
}

TEST(RasterPicture, CornerItemsMoveOnlyTheirOwnCorners) {
    const Picture rest(raster::middle_input(), {kW, kH});
    const Picture top(with({{Item::TopCorner, kItemLimit}}), {kW, kH});
    const Picture bottom(with({{Item::BottomCorner, 0}}), {kW, kH});
    const int near_top = kH / 2 - 6 * kCell + 3;
    const int near_bottom = kH / 2 + 6 * kCell - 3;
    EXPECT_GT(width_at(top, near_top), width_at(rest, near_top) + 5);
    EXPECT_NEAR(width_at(top, near_bottom), width_at(rest, near_bottom), 1);
    EXPECT_LT(width_at(bottom, near_bottom), width_at(rest, near_bottom) - 5);
    EXPECT_NEAR(width_at(bottom, near_top), width_at(rest, near_top), 1);
}

TEST(RasterPicture, TheRampsRedFollowsRDriveAndItsDarkestStepsRBias) {
    const Picture low(with({{Item::RDrive, 0}}), {kW, kH});
    const Picture rest(raster::middle_input(), {kW, kH});
    const Picture high(with({{Item::RDrive, kItemLimit}}), {kW, kH});
    for (int step : {3, 5, 7}) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_LT(ramp_step(low, step).r + 10, ramp_step(rest, step).r);
        EXPECT_LT(ramp_step(rest, step).r + 10, ramp_step(high, step).r);
        EXPECT_EQ(ramp_step(low, step).g, ramp_step(high, step).g);
    }
    // Each step brighter than the one before, at rest.
    for (int step = 1; step < raster::kRampSteps; ++step) EXPECT_GT(ramp_step(rest, step).r, ramp_step(rest, step - 1).r);

    const Picture cut(with({{Item::RBias, 0}}), {kW, kH});
    const Picture lifted(with({{Item::RBias, kItemLimit}}), {kW, kH});
    const auto glass_red = static_cast<int>(raster::kGlass.r * 255 + 0.5);
    // Lowered, the cut-off swallows the darkest steps; raised, black itself glows red.
    EXPECT_NEAR(ramp_step(cut, 0).r, glass_red, 1);
    EXPECT_NEAR(ramp_step(cut, 1).r, glass_red, 3);
    EXPECT_GT(ramp_step(rest, 1).r, ramp_step(cut, 1).r + 10);
    EXPECT_GT(ramp_step(lifted, 0).r, glass_red + 15);
    EXPECT_EQ(ramp_step(lifted, 0).g, ramp_step(rest, 0).g);
}

TEST(RasterPicture, ContrastScalesTheWhitesAndBrightnessLiftsTheBlacks) {
    const Picture dim(with({{Item::Contrast, 0}}), {kW, kH});
    const Picture rest(raster::middle_input(), {kW, kH});
    const Picture bright(with({{Item::Brightness, kItemLimit}}), {kW, kH});
    EXPECT_LT(ramp_step(dim, 7).g + 20, ramp_step(rest, 7).g);
    EXPECT_EQ(ramp_step(dim, 0).g, ramp_step(rest, 0).g);
    EXPECT_GT(ramp_step(bright, 0).g, ramp_step(rest, 0).g + 20);
    // The primaries: each gun alone.
    const raster::Pixel red = cell_pixel(rest, raster::kPrimariesFirstColumn, raster::kPrimariesRow);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 30);
}

TEST(RasterPicture, FullWhiteSelfRasterAndNoSignal) {
    RasterInput white = raster::middle_input();
    white.self_raster = raster::SelfRaster::FullWhite;
    const Picture w(white, {kW, kH});
    // White from border to border, the crosshatch's gaps included; the bezel stays dark.
    for (int x = 100; x < 540; x += 7) EXPECT_TRUE(lit(w.at(x, kMidRow))) << x;
    EXPECT_FALSE(lit(w.at(3, 3)));

    RasterInput none = raster::middle_input();
    none.signal = false;
    const Picture n(none, {kW, kH});
    // No pattern: nothing lit near the top and the bottom of where the raster stood.
    EXPECT_FALSE(first_lit_in_row(n, kNearTopRow).has_value());
    EXPECT_FALSE(first_lit_in_row(n, kNearBottomRow).has_value());
    // The monitor's blue box in the middle, with lettering.
    const raster::Pixel box = n.at(kW / 2 - 130, kH / 2 - 25);
    EXPECT_GT(box.b, box.r + 50);
    EXPECT_TRUE(first_lit_in_row(n, kH / 2).has_value());
}

cairo_status_t read_from(void* closure, unsigned char* data, unsigned int length) {
    auto* at = static_cast<std::pair<const std::vector<std::uint8_t>*, std::size_t>*>(closure);
    if (at->second + length > at->first->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(at->first->data() + at->second, length, data);
    at->second += length;
    return CAIRO_STATUS_SUCCESS;
}

TEST(RasterPicture, PngAndSvgAreOneDrawing) {
    const RasterInput input = with({{Item::HSize, 200}});
    const std::vector<std::uint8_t> png = Picture(input, {320, 240}).png();
    std::pair<const std::vector<std::uint8_t>*, std::size_t> at{&png, 0};
    cairo_surface_t* back = cairo_image_surface_create_from_png_stream(read_from, &at);
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 320);
    EXPECT_EQ(cairo_image_surface_get_height(back), 240);
    cairo_surface_destroy(back);

    const std::vector<std::uint8_t> svg = raster::svg_of(input, {320, 240});
    const std::string text(svg.begin(), svg.end());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("width=\"320pt\""), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST(RasterPicture, SizesAreWidthTimesHeightWithinBounds) {
    EXPECT_EQ(raster::parse_size("800x600")->width, 800);
    EXPECT_EQ(raster::parse_size("800X600")->height, 600);
    EXPECT_TRUE(raster::parse_size("16x8192").has_value());
    for (const char* bad : {"", "640", "x480", "640x", "15x480", "640x8193", "640x480x2", "-640x480", "64 0x480"})
        EXPECT_FALSE(raster::parse_size(bad).has_value()) << bad;
    // Any size draws the same raster in proportion.
    const Picture p(raster::middle_input(), {1280, 960});
    EXPECT_NEAR(*first_lit_in_row(p, 2 * kMidRow), 2 * edges_of(Picture(raster::middle_input(), {kW, kH})).left, 2);
}

}  // namespace
