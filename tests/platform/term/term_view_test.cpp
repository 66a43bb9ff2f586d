// The terminal view on a pseudo-terminal, its output fed into libvterm: the cells libvterm
// shows must be the model's, whatever the terminal type.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/os/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/display.h"
#include "platform/term/term_colors.h"
#include "platform/term/term_view.h"
#include "support/harness.h"
#include "support/pty.h"

using namespace screen_geom;

namespace {

class Vt {
public:
    Vt(int cols, int rows, bool utf8 = true) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            auto* self = static_cast<Vt*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
            if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Vt() { vterm_free(vt_); }
    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int cols, int rows) { vterm_set_size(vt_, rows, cols); }
    VTermScreenCell cell(int x, int y) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
        return c;
    }
    char32_t glyph(int x, int y) const {
        char32_t g = cell(x, y).chars[0];
        return g == 0 ? U' ' : g;
    }
    std::string row(int y, int cols) const {
        std::string s;
        for (int x = 0; x < cols; ++x) {
            char32_t g = glyph(x, y);
            s.push_back(g < 0x80 ? static_cast<char>(g) : '?');
        }
        return s;
    }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;

private:
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

// The colour number as seen: an 8-colour terminal's bold foreground is the bright one.
int seen_fg(const VTermScreenCell& c) {
    int idx = c.fg.indexed.idx;
    return (c.attrs.bold && idx < 8) ? idx + 8 : idx;
}

// Every cell of the model against libvterm; returns the number of mismatches (first few reported).
int compare(const Vt& vt, bool sixteen) {
    int bad = 0;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kCols; ++x) {
            const Cell& m = cell_at(x, y);
            const VTermScreenCell c = vt.cell(x, y);
            const int want_fg = pc_to_ansi(m.attr & 7) + ((m.attr & 8) ? 8 : 0);
            const int want_bg = pc_to_ansi((m.attr >> 4) & 7);
            const bool ok = vt.glyph(x, y) == cp437_to_unicode(m.ch) && VTERM_COLOR_IS_INDEXED(&c.fg) &&
                            VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg) &&
                            !VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && seen_fg(c) == want_fg &&
                            c.bg.indexed.idx == want_bg && (c.attrs.blink != 0) == ((m.attr & 0x80) != 0) &&
                            (!sixteen || c.attrs.bold == 0);
            if (!ok && ++bad <= 5) {
                ADD_FAILURE() << "cell (" << x << "," << y << ") byte " << int(m.ch) << " attr " << std::hex
                              << int(m.attr) << ": vterm glyph U+" << int(vt.glyph(x, y)) << " fg "
                              << std::dec << int(c.fg.indexed.idx) << (VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? "(default)" : "")
                              << " bg " << int(c.bg.indexed.idx) << (VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? "(default)" : "")
                              << " bold " << c.attrs.bold << " blink " << c.attrs.blink;
            }
        }
    }
    return bad;
}

class TermViewTest : public SystemTest, public ::testing::WithParamInterface<const char*> {};

// Every byte and every attribute at least once.
void fill_all_bytes_and_attrs() {
    for (int i = 0; i < kCells; ++i)
        g_screen.cells[static_cast<std::size_t>(i)] =
            Cell{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i * 13 + i / 256) & 0xFF)};
}

TEST_P(TermViewTest, ShowsEveryGlyphAndColourAsTheModel) {
    PtyTerminal pty(kCols, kRows, GetParam());
    ASSERT_TRUE(pty.ok());
    TermView view(pty.curses_screen(), pty.slave_fd());
    Vt vt(kCols, kRows);
    fill_all_bytes_and_attrs();
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_EQ(compare(vt, view.sixteen_colours()), 0);
}

TEST_P(TermViewTest, StaysEqualThroughRandomChangesAndSendsOnlyThem) {
    PtyTerminal pty(kCols, kRows, GetParam());
    ASSERT_TRUE(pty.ok());
    TermView view(pty.curses_screen(), pty.slave_fd());
    Vt vt(kCols, kRows);
    view.refresh();
    vt.feed(pty.take_output());
    ASSERT_EQ(compare(vt, view.sixteen_colours()), 0);

    for (unsigned seed : {7u, 99u, 2024u}) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 15; ++round) {
            const int changes = static_cast<int>(rng() % 200);
            for (int i = 0; i < changes; ++i) {
                // Runs of cells, like text and box edges, and single cells anywhere.
                int x = static_cast<int>(rng() % kCols), y = static_cast<int>(rng() % kRows);
                int len = static_cast<int>(rng() % 12) + 1;
                auto ch = static_cast<std::uint8_t>(rng());
                auto attr = static_cast<std::uint8_t>(rng());
                for (int k = 0; k < len && x + k < kCols; ++k) put_cell(x + k, y, ch, attr);
            }
            if (rng() % 4 == 0) put_cell(79, 24, static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
            view.refresh();
            vt.feed(pty.take_output());
            ASSERT_EQ(compare(vt, view.sixteen_colours()), 0) << "seed " << seed << " round " << round;
        }
    }

    // Nothing changed: nothing sent. One cell changed: a handful of bytes.
    view.refresh();
    EXPECT_EQ(pty.take_output().size(), 0u);
    put_cell(40, 12, 'x', 0x4E);
    view.refresh();
    const std::string one = pty.take_output();
    EXPECT_GT(one.size(), 0u);
    EXPECT_LT(one.size(), 64u);  // a move, two colours, one glyph, the reset
    vt.feed(one);
    EXPECT_EQ(compare(vt, view.sixteen_colours()), 0);

    // While a transfer fills the screen, bytes shown within one interval go out together; the
    // next wait's refresh sends what is still held back.
    const std::uint64_t before = RealClock().now_us();
    view.refresh();
    put_cell(41, 12, 'y', 0x1F);
    view.progress();
    const std::uint64_t after = RealClock().now_us();
    const std::string held = pty.take_output();
    if (after - before < kProgressIntervalUs) {
        EXPECT_EQ(held.size(), 0u);
    }
    vt.feed(held);
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_EQ(compare(vt, view.sixteen_colours()), 0);
}

TEST_P(TermViewTest, CursorIsHiddenUnlessItsShapeShowsIt) {
    PtyTerminal pty(kCols, kRows, GetParam());
    ASSERT_TRUE(pty.ok());
    TermView view(pty.curses_screen(), pty.slave_fd());
    Vt vt(kCols, kRows);
    set_cursor_shape(0x20, 8);  // hidden
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_FALSE(vt.cursor_visible);

    set_cursor_shape(6, 7);  // underline, while a field is edited
    set_cursor(33, 17);
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_EQ(vt.cursor().col, 33);
    EXPECT_EQ(vt.cursor().row, 17);
    // Terminals that can set the cursor style show the PC's underline, not their block;
    // screen has no such capability and the Linux console's own cursor is an underline.
    const std::string type = GetParam();
    if (type != "screen" && type != "linux") {
        EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
        view.reset_cursor_style();  // what the exit does
        vt.feed(pty.take_output());
        EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);  // the terminal's own again
    }

    set_cursor_shape(1, 0);  // start below end: hidden again
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_FALSE(vt.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TermViewTest,
                         ::testing::Values("xterm-256color", "xterm", "tmux-256color", "screen", "linux"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

class TermViewResize : public SystemTest {};

TEST_F(TermViewResize, SmallWindowShowsANoticeThenTheWholeScreenAgain) {
    PtyTerminal pty(kCols, kRows, "xterm-256color");
    ASSERT_TRUE(pty.ok());
    TermView view(pty.curses_screen(), pty.slave_fd());
    Vt vt(kCols, kRows);
    fill_all_bytes_and_attrs();
    view.refresh();
    vt.feed(pty.take_output());

    pty.resize(70, 20);
    vt.resize(70, 20);
    view.resized();
    put_cell(3, 3, 'Z', 0x1F);  // drawing goes on meanwhile
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_TRUE(view.too_small());
    EXPECT_EQ(vt.row(0, 51), std::string(kTooSmallNotice));

    pty.resize(100, 30);  // larger than needed: the model at the top-left
    vt.resize(100, 30);
    view.resized();
    view.refresh();
    vt.feed(pty.take_output());
    EXPECT_FALSE(view.too_small());
    EXPECT_EQ(compare(vt, view.sixteen_colours()), 0);
}

}  // namespace

namespace {

class ViewBytes : public SystemTest {};

TEST_F(ViewBytes, CountsWhatTheViewSendsForADrive) {
    ViewByteCounter counter;
    const std::size_t box_bytes = counter.count([] {
        for (int x = 10; x < 30; ++x) put_cell(x, 5, 0xCD, 0x1F);
        display_refresh();
    });
    EXPECT_GT(box_bytes, 20u);
    EXPECT_EQ(counter.count([] { display_refresh(); }), 0u);
}

class GlyphView : public SystemTest {};

// Glyph sets for terminals that are not UTF-8: the bytes sent are 7-bit, box lines and
// shades come from the terminal's line-drawing set or are ASCII, and the rest is ASCII
// where the charset (here C) has nothing better.
struct GlyphCase {
    std::uint8_t byte;
    char32_t line_drawing;  // as libvterm shows the DEC line-drawing set
    char32_t ascii;
};

TEST_F(GlyphView, LineDrawingAndAsciiGlyphSetsShowEveryScreenByteIn7Bits) {
    const GlyphCase cases[] = {
        {0xBA, U'\u2502', U'|'}, {0xB3, U'\u2502', U'|'}, {0xCD, U'\u2500', U'='}, {0xC4, U'\u2500', U'-'},
        {0xC9, U'\u250C', U'+'}, {0xBB, U'\u2510', U'+'}, {0xC8, U'\u2514', U'+'}, {0xBC, U'\u2518', U'+'},
        {0xC3, U'\u251C', U'+'}, {0xB4, U'\u2524', U'+'}, {0xC5, U'\u253C', U'+'}, {0xB0, U'\u2592', U'.'},
        {0xB1, U'\u2592', U':'}, {0xB2, U'\u2592', U'#'}, {0x82, U'e', U'e'},       {0x41, U'A', U'A'},
    };
    for (GlyphSet set : {GlyphSet::LineDrawing, GlyphSet::Ascii}) {
        for (const char* term : {"xterm-256color", "vt100"}) {
            SCOPED_TRACE(std::string(term) + (set == GlyphSet::Ascii ? " ascii" : " line drawing"));
            PtyTerminal pty(kCols, kRows, term, "C");
            ASSERT_TRUE(pty.ok());
            TermView view(pty.curses_screen(), pty.slave_fd(), set);
            fill_all_bytes_and_attrs();
            for (std::size_t i = 0; i < std::size(cases); ++i) put_cell(static_cast<int>(i), 3, cases[i].byte, 0x1F);
            view.refresh();
            const std::string out = pty.take_output();
            for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "an 8-bit byte was sent";
            if (set == GlyphSet::Ascii) {
                EXPECT_EQ(out.find("\x1b(0"), std::string::npos) << "line drawing used";
            }
            Vt vt(kCols, kRows, false);
            vt.feed(out);
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const char32_t want = set == GlyphSet::Ascii ? cases[i].ascii : cases[i].line_drawing;
                EXPECT_EQ(vt.glyph(static_cast<int>(i), 3), want) << "byte " << std::hex << int(cases[i].byte);
            }
            // Every other cell shows something printable (no control byte got through).
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kCols; ++x) EXPECT_GE(vt.glyph(x, y), U' ') << x << "," << y;
        }
    }
}

TEST_F(GlyphView, WithoutColoursTheHighlightsAreInReverseVideo) {
    PtyTerminal pty(kCols, kRows, "vt100");
    ASSERT_TRUE(pty.ok());
    TermView view(pty.curses_screen(), pty.slave_fd());
    ASSERT_FALSE(view.colours());
    struct Look {
        std::uint8_t attr;
        bool reverse;
    };
    // Current bar item, current and chosen pull-down item, the editors' cursor cell; then
    // the menu bar, the work area, a red pop-up, the cleared screen.
    const Look looks[] = {{0xAF, true},  {0xDF, true},  {0x5F, true},  {0x2F, true},
                          {0x1F, false}, {0x71, false}, {0x4F, false}, {0x07, false}};
    for (std::size_t i = 0; i < std::size(looks); ++i) put_cell(static_cast<int>(i), 5, 'X', looks[i].attr);
    view.refresh();
    Vt vt(kCols, kRows);
    vt.feed(pty.take_output());
    for (std::size_t i = 0; i < std::size(looks); ++i)
        EXPECT_EQ(vt.cell(static_cast<int>(i), 5).attrs.reverse != 0, looks[i].reverse)
            << "attr " << std::hex << int(looks[i].attr);
}

TEST(GlyphSetChoice, FromTheLocaleAndTheSwitch) {
    struct Case {
        bool ascii;
        const char* locale;
        bool utf8;
        GlyphSet want;
    };
    const Case cases[] = {
        {false, nullptr, false, GlyphSet::Unicode},          {false, "C", false, GlyphSet::Unicode},
        {false, "POSIX", false, GlyphSet::Unicode},          {false, "en_US.UTF-8", true, GlyphSet::Unicode},
        {false, "de_DE.utf8", false, GlyphSet::Unicode},     {false, "en_US.ISO-8859-1", false, GlyphSet::LineDrawing},
        {false, "de_DE@euro", false, GlyphSet::LineDrawing}, {true, "en_US.UTF-8", true, GlyphSet::Ascii},
        {true, nullptr, false, GlyphSet::Ascii},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyph_set_for(c.ascii, c.locale, c.utf8), c.want) << (c.locale ? c.locale : "(none)") << c.ascii;
}

}  // namespace
