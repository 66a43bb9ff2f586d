/*
 * Checks how a PC screen cell is translated for a terminal: its character byte to a Unicode glyph
 * and back, and its attribute byte to ANSI colours, bold, blink and a colour pair. Small input
 * ranges are walked whole, so that two values which look alike are caught in a set.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/pc/cp437.h"
#include "platform/term/term_colors.h"

TEST(Cp437, LowBytesAreThePcPictographs) {
    const std::u32string low = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    ASSERT_EQ(low.size(), 32u);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(b)), low[b]) << b;
    EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
}

TEST(Cp437, BoxDrawingShadesAndRoundTrip) {
    EXPECT_EQ(cp437_to_unicode(0xCD), U'═');
    EXPECT_EQ(cp437_to_unicode(0xBA), U'║');
    EXPECT_EQ(cp437_to_unicode(0xC9), U'╔');
    EXPECT_EQ(cp437_to_unicode(0xBC), U'╝');
    EXPECT_EQ(cp437_to_unicode(0xDA), U'┌');
    EXPECT_EQ(cp437_to_unicode(0xB0), U'░');
    EXPECT_EQ(cp437_to_unicode(0xB2), U'▓');
    EXPECT_EQ(cp437_to_unicode('A'), U'A');
    // Every glyph is printable, distinct, and leads back to its byte.
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, as 0x20 does: the two would clash in the
    // set, and a space leads back to one byte only.
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_GE(cp, 0x20u) << b;
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << b;
        EXPECT_TRUE(seen.insert(cp).second) << b;
        EXPECT_EQ(unicode_to_cp437(cp), b);
    }
    EXPECT_FALSE(unicode_to_cp437(U'€').has_value());
    EXPECT_FALSE(unicode_to_cp437(0x07).has_value());
}

TEST(TermColours, PcColoursMapToAnsi) {
    // PC: black, blue, green, cyan, red, magenta, brown, light grey.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The PC has blue in bit 0 and red in bit 2, ANSI the reverse: 1 becomes 4 and 3 becomes 6,
    // while 0, 2, 5 and 7 stay.
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(pc_to_ansi(pc), ansi[pc]);
    TermStyle s = style_of_attr(0x1F, true);  // bright white on blue
    EXPECT_EQ(s.fg, 15);
    EXPECT_EQ(s.bg, 4);
    EXPECT_FALSE(s.bold);
    // With 8 colours the intensity bit becomes bold and the foreground stays 7.
    s = style_of_attr(0x1F, false);
    EXPECT_EQ(s.fg, 7);
    EXPECT_TRUE(s.bold);
    s = style_of_attr(0xAF, true);  // blink bit
    EXPECT_TRUE(s.blink);
    EXPECT_EQ(s.bg, 2);
    EXPECT_EQ(style_of_attr(0x64, true).fg, 1);  // red on brown
    EXPECT_EQ(style_of_attr(0x64, true).bg, 3);
}

TEST(TermColours, EveryCombinationHasAPairOfItsOwn) {
    for (bool sixteen : {false, true}) {
        std::set<int> pairs;
        for (int a = 0; a < 128; ++a) {
            TermStyle s = style_of_attr(static_cast<std::uint8_t>(a), sixteen);
            const int limit = sixteen ? kPairs16 : kPairs8;
            EXPECT_GE(s.pair, 0);
            EXPECT_LT(s.pair, limit);
            // Two attributes may share a pair if bold tells them apart, so both go into one
            // number: pair 3 gives 6 plain and 7 bold.
            pairs.insert(s.pair * 2 + (s.bold ? 1 : 0));
        }
        EXPECT_EQ(pairs.size(), 128u) << sixteen;  // distinct look for every attribute
        EXPECT_EQ(style_of_attr(0x07, sixteen).pair, 0);  // light grey on black is pair 0
    }
}
