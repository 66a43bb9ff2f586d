// The picture as a terminal shows it, and the page that shows the newest one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "raster/live_view.h"
#include "raster/picture.h"
#include "raster/term_picture.h"
#include "support/matches.h"

namespace {

using raster::TermGraphics;
using raster::TermPainter;

// The tests build a painter from a made-up environment, then follow the path a picture takes:
// picture_size turns cells into pixels, a Picture is drawn at that size, and paint turns it into
// escape sequences that are searched as text. The page test checks the HTML around a picture file
// in the same way. The environment is a null-terminated array of pointers into the strings passed
// in, and both are gone when this function returns, so the painter can use them only while it is
// being constructed.
TermPainter painter_for(std::vector<std::string> variables, std::optional<TermGraphics> forced = std::nullopt) {
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    return TermPainter(env.data(), forced);
}

TEST(RasterTerminal, TheTerminalsOwnGraphicsAreUsedWhereItHasThem) {
    struct Case {
        const char* term;
        TermGraphics graphics;
    };
    for (const Case& c : {Case{"TERM=xterm-kitty", TermGraphics::Kitty}, Case{"TERM=foot", TermGraphics::Sixels},
                          Case{"TERM=mlterm", TermGraphics::Sixels}, Case{"TERM=tmux-256color", TermGraphics::Symbols},
                          Case{"TERM=linux", TermGraphics::Symbols}})
        EXPECT_EQ(painter_for({c.term}).graphics(), c.graphics) << c.term;
    // Told, it draws sixels where the description knows none (an xterm started with sixels).
    const TermPainter told = painter_for({"TERM=xterm-256color"}, TermGraphics::Sixels);
    EXPECT_EQ(told.graphics(), TermGraphics::Sixels);
    const raster::TermSize size{80, 25, 800, 500};
    const std::string text = told.paint(raster::Picture(raster::middle_input(), told.picture_size(size, 80, 24)), size,
                                        0, 0, 80, 24);
    // ESC P opens a device control string, the form in which sixel data is sent.
    EXPECT_NE(text.find("\x1bP"), std::string::npos);
    for (const char* kind : {"symbols", "sixel", "kitty"}) EXPECT_TRUE(raster::parse_graphics(kind).has_value());
    EXPECT_FALSE(raster::parse_graphics("iterm").has_value());
}

TEST(RasterTerminal, SymbolsFillACentredBlockRowByRow) {
    const TermPainter painter = painter_for({"TERM=tmux-256color"});
    // Zero pixels stands for a terminal that does not tell its size in pixels, so cells are taken
    // as 8 x 16.
    const raster::TermSize size{80, 25, 0, 0};
    // 80 x 24 cells of 8 x 16 pixels: a 4:3 picture is 24 rows high and 64 columns wide.
    const raster::Size pixels = painter.picture_size(size, 80, 24);
    // 24 rows of 16 are 384 pixels, and 4:3 of that is 512, or 64 columns of 8.
    EXPECT_EQ(pixels.width, 64 * 8);
    EXPECT_EQ(pixels.height, 24 * 16);
    const raster::Picture picture(raster::middle_input(), pixels);
    const std::string text = painter.paint(picture, size, 0, 0, 80, 24);
    std::vector<int> rows;
    // Each match is a cursor move, with the row and then the column captured.
    for (const Match& move : all_matches(text, "\x1b\\[([0-9]+);([0-9]+)H")) {
        rows.push_back(std::stoi(move[1]));
        EXPECT_EQ(move[2], "9");  // (80 - 64) / 2 columns in, 1-based
    }
    // Asserted first, because the loop below would pass on an empty list.
    ASSERT_EQ(rows.size(), 24u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], static_cast<int>(i) + 1);
    EXPECT_NE(text.find("\x1b[38;5;"), std::string::npos);  // 256 colours, as tmux has them
    // The text ends by resetting the colours, so they do not spill into what is printed next.
    EXPECT_EQ(text.substr(text.size() - 4), "\x1b[0m");
}

TEST(RasterTerminal, PixelGraphicsTakeTheCellsTheTerminalSays) {
    const TermPainter painter = painter_for({"TERM=foot"});
    const raster::TermSize size{120, 40, 1200, 800};  // cells of 10 x 20 pixels
    const raster::Size pixels = painter.picture_size(size, 120, 39);
    EXPECT_EQ(pixels.height, 39 * 20);
    // 780 x 4 / 3 is 1040 pixels, which is exactly 104 columns.
    EXPECT_EQ(pixels.width, 104 * 10);  // 4:3 of 780 rows of pixels
    const std::string text = painter.paint(raster::Picture(raster::middle_input(), pixels), size, 0, 0, 120, 39);
    EXPECT_EQ(text.rfind("\x1b[1;9H", 0), 0u);  // centred: (120 - 104) / 2 columns in
    EXPECT_NE(text.find("\x1bP"), std::string::npos);  // a sixel image
}

TEST(RasterPage, ThePageShowsThePictureBesideItAndReloadsIt) {
    // The extension is replaced by .png, or added where the page's name has none.
    EXPECT_EQ(raster::page_picture_path("out/view.html"), "out/view.png");
    EXPECT_EQ(raster::page_picture_path("view"), "view.png");
    const std::string page = raster::page_html("<CRT & 17>", "a \"b\".png");
    // The title is escaped as HTML, so its angle brackets and ampersand show as text.
    EXPECT_NE(page.find("<title>&lt;CRT &amp; 17&gt;</title>"), std::string::npos);
    // The file name is percent-encoded instead, so a quote in it cannot end the src attribute.
    EXPECT_NE(page.find("src=\"a%20%22b%22.png\""), std::string::npos);
    EXPECT_NE(page.find("setInterval"), std::string::npos);
}

}  // namespace
