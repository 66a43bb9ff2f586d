/*
 * Looks up a letter's dot pattern in a small fixed table by linear search. A character that is not
 * in the table, such as the space or a lower-case letter, gets the blank glyph, so callers can
 * draw any text without checking it first.
 */
#include "raster/paint/osd_font.h"

#include <utility>

namespace raster {

namespace {

constexpr Glyph kBlank{".....", ".....", ".....", ".....", ".....", ".....", "....."};
// The array's size is written out, so adding a letter means raising the count too; each glyph
// needs seven rows of five characters.
constexpr std::array<std::pair<char, Glyph>, 7> kGlyphs{{
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
}};

}  // namespace

// The reference points into a constant table and stays valid for the whole run.
const Glyph& osd_glyph(char c) {
    for (const auto& [letter, glyph] : kGlyphs)
        if (letter == c) return glyph;
    return kBlank;
}

}  // namespace raster
