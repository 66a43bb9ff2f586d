/*
 * Paints the tube face in layers: bezel, glass, scanned area, then the pattern or the message box.
 * Pattern points go from raster coordinates through Shape::map to pixels, and video levels go
 * through Guns::light to colours, so the drawing code itself knows nothing of the adjustment
 * items. The layers share one Cairo context, whose clip, set by face(), holds everything later
 * inside the glass. Each layer must use up its path before the next begins.
 */
#include "raster/paint/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "raster/paint/colour.h"
#include "raster/paint/osd_font.h"
#include "raster/paint/shape.h"

namespace raster {

namespace {

constexpr Rgb kBezel{0.13, 0.13, 0.14};
constexpr Rgb kOsdBox{0.06, 0.10, 0.42};
constexpr Rgb kOsdText{0.92, 0.92, 0.92};
constexpr std::string_view kNoSignal = "NO SIGNAL";
constexpr double kFaceMargin = 0.03;       // of the picture's smaller side
constexpr double kFaceCorner = 0.06;
constexpr double kLineShare = 1.0 / 100;   // line width, of the raster's half-height
constexpr int kSideSteps = 32;             // points along each straight side of the pattern
constexpr int kCircleSteps = 256;
constexpr double kOsdShare = 0.45;         // the OSD box's width, of the face's width

void set(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The cell (column, row) of the crosshatch in raster coordinates.
double cell_u(double column) { return -1.0 + 2.0 * column / kCrossColumns; }
// Grid lines run from -1 to 1; with 12 rows, row 3 lies at -0.5 and row 6 at the middle.
double cell_v(double row) { return -1.0 + 2.0 * row / kCrossRows; }

// The first point opens a new subpath; without that a line would be joined to the end of the one
// before it.
void path_to(cairo_t* cr, const Shape& shape, double u, double v, bool first) {
    const Point p = shape.map(u, v);
    if (first)
        cairo_move_to(cr, p.x, p.y);
    else
        cairo_line_to(cr, p.x, p.y);
}

// A straight line of the pattern, followed through the bent raster.
void mapped_line(cairo_t* cr, const Shape& shape, double u0, double v0, double u1, double v1) {
    // Both ends are included, so 32 steps make 33 points and neighbouring lines meet exactly.
    for (int i = 0; i <= kSideSteps; ++i) {
        const double t = static_cast<double>(i) / kSideSteps;
        path_to(cr, shape, u0 + (u1 - u0) * t, v0 + (v1 - v0) * t, i == 0);
    }
}

// A rectangle of the pattern as the closed outline it becomes.
void mapped_rectangle(cairo_t* cr, const Shape& shape, double u0, double v0, double u1, double v1) {
    mapped_line(cr, shape, u0, v0, u1, v0);
    // Each side starts at step 1 because its corner is already the last point of the side before.
    for (int i = 1; i <= kSideSteps; ++i) path_to(cr, shape, u1, v0 + (v1 - v0) * i / kSideSteps, false);
    for (int i = 1; i <= kSideSteps; ++i) path_to(cr, shape, u1 - (u1 - u0) * i / kSideSteps, v1, false);
    // This side stops one step short: closing the path draws the last piece back to the start.
    for (int i = 1; i < kSideSteps; ++i) path_to(cr, shape, u0, v1 - (v1 - v0) * i / kSideSteps, false);
    cairo_close_path(cr);
}

// A patch is one row high and the given number of columns wide. It is bent like the grid, so its
// edges stay under the grid lines.
void fill_cells(cairo_t* cr, const Shape& shape, double column, double row, double columns, Rgb light) {
    mapped_rectangle(cr, shape, cell_u(column), cell_v(row), cell_u(column + columns), cell_v(row + 1));
    set(cr, light);
    cairo_fill(cr);
}

void face(cairo_t* cr, int width, int height) {
    set(cr, kBezel);
    cairo_paint(cr);
    const double side = std::min(width, height);
    // A picture of 800 x 600 gets a margin of 18 pixels and corners of radius 36.
    const double m = side * kFaceMargin;
    const double r = side * kFaceCorner;
    const double x0 = m, y0 = m, x1 = width - m, y1 = height - m;
    cairo_new_sub_path(cr);
    // The four arcs run clockwise from the top right corner, and Cairo joins each to the next with
    // a straight edge.
    cairo_arc(cr, x1 - r, y0 + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x0 + r, y0 + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    set(cr, kGlass);
    // The fill keeps the outline so that the clip can use it. The clip then consumes it and stays
    // in force until draw_picture restores the context.
    cairo_fill_preserve(cr);
    cairo_clip(cr);
}

// The patches are filled before the lines are stroked, so the crosshatch and circle lie on top of
// them.
void pattern(cairo_t* cr, const Shape& shape, const Guns& guns) {
    for (int step = 0; step < kRampSteps; ++step) {
        // Dividing by one less than the count makes the ramp reach both ends: with eight steps,
        // step 0 is black and step 7 full white.
        const double level = static_cast<double>(step) / (kRampSteps - 1);
        fill_cells(cr, shape, kRampFirstColumn + step, kRampRow, 1, guns.light({level, level, level}));
    }
    constexpr std::array<Rgb, 3> kPrimaries{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (std::size_t i = 0; i < kPrimaries.size(); ++i)
        fill_cells(cr, shape, kPrimariesFirstColumn + 2.0 * static_cast<double>(i), kPrimariesRow, 2,
                   guns.light(kPrimaries[i]));

    // For 800 x 600 the half-height is 225, giving a line of 2.25 pixels; small pictures keep at
    // least one pixel.
    cairo_set_line_width(cr, std::max(1.0, shape.frame().half_h * kLineShare));
    // Square caps reach half a line width past the ends, which fills the outer corners of the
    // grid.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    // Counting to kCrossColumns inclusive draws the right edge as well. All the lines and the
    // circle gather in one path for a single stroke.
    for (int c = 0; c <= kCrossColumns; ++c) mapped_line(cr, shape, cell_u(c), -1, cell_u(c), 1);
    for (int r = 0; r <= kCrossRows; ++r) mapped_line(cr, shape, -1, cell_v(r), 1, cell_v(r));
    // A round circle on the 4:3 raster is narrower in u than in v.
    const double ru = kCircleRadius * shape.frame().half_h / shape.frame().half_w;
    // The last step lands on the first point again, which closes the circle.
    for (int i = 0; i <= kCircleSteps; ++i) {
        const double t = 2 * std::numbers::pi * i / kCircleSteps;
        path_to(cr, shape, ru * std::cos(t), kCircleRadius * std::sin(t), i == 0);
    }
    set(cr, guns.light({1, 1, 1}));
    cairo_stroke(cr);
}

// The monitor's message box: letters of dots on a blue box in the middle of the face.
void no_signal_box(cairo_t* cr, int width, int height) {
    const double box_w = width * kOsdShare;
    // Each letter takes five dots and a gap. Nine characters make 9 x 6 + 3 = 57 dots: the last
    // letter ends at dot 55, which leaves two free on either side.
    const int dots_across = static_cast<int>(kNoSignal.size()) * (kGlyphWidth + 1) + 3;
    const double dot = box_w / dots_across;
    // Seven rows of dots plus two free ones above and below.
    const double box_h = dot * (kGlyphHeight + 4);
    const double x0 = (width - box_w) / 2, y0 = (height - box_h) / 2;
    cairo_rectangle(cr, x0, y0, box_w, box_h);
    set(cr, kOsdBox);
    cairo_fill(cr);
    set(cr, kOsdText);
    for (std::size_t i = 0; i < kNoSignal.size(); ++i) {
        // The space yields a blank glyph: it adds no dots but still takes up its place.
        const Glyph& glyph = osd_glyph(kNoSignal[i]);
        const double gx = x0 + dot * (2 + static_cast<double>(i) * (kGlyphWidth + 1));
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (glyph[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#')
                    cairo_rectangle(cr, gx + col * dot, y0 + dot * (2 + row), dot, dot);
    }
    // The dots of all the letters were collected in one path and are filled together.
    cairo_fill(cr);
}

}  // namespace

void draw_picture(cairo_t* cr, const RasterInput& input, int width, int height) {
    // Saved so that the clip and colours set here do not reach the caller's later drawing.
    cairo_save(cr);
    face(cr, width, height);
    const Shape shape(input, width, height);
    const Guns guns(input);
    const bool white = input.self_raster == SelfRaster::FullWhite;
    // The scanned area: at black level with a signal, full white as the monitor's own raster.
    mapped_rectangle(cr, shape, -1, -1, 1, 1);
    set(cr, guns.light(white ? Rgb{1, 1, 1} : Rgb{}));
    // The black level passes through the guns as well, so raising the brightness lifts the scanned
    // area above the bare glass around it. Filling also clears the path for what follows.
    cairo_fill(cr);
    // The full white raster takes precedence over the signal: it shows neither pattern nor message
    // box.
    if (!white) {
        if (input.signal)
            pattern(cr, shape, guns);
        else
            no_signal_box(cr, width, height);
    }
    cairo_restore(cr);
}

}  // namespace raster
