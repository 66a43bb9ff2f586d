/*
 * Checks the decoder that turns a terminal's input bytes into PC key codes. Bytes go in one at a
 * time through feed, which appends finished keys to the caller's vector and holds back a sequence
 * that may go on; timeout stands for the input going quiet and settles what is held. A table
 * covers the known forms byte by byte, further tests look at the holding itself and at the scan
 * codes, and a seeded random run checks that no input leaves the decoder out of step.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/term/keydecode.h"

namespace {

// Each call has a decoder of its own, so nothing held from one case can leak into the next. With
// settle false, bytes still held at the end add no key to the result.
std::vector<KeyCode> decode(const std::string& bytes, bool settle = true) {
    KeyDecoder d;
    std::vector<KeyCode> out;
    for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
    // Some input gets its meaning only here: a lone Esc becomes the Esc key, Esc and '[' become
    // Alt+[ (0x1A00), and the unfinished "\x1b[1;" is dropped.
    if (settle) d.timeout(out);
    return out;
}

// One row of the table: the bytes as the terminal sends them and the keys expected after the
// timeout. An empty key list means the bytes must be swallowed without a trace.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyCode> keys;
};

using K = std::vector<KeyCode>;

// A key code has the scan code in its high byte and the character in its low one: 'a' is 0x1E61,
// scan code 0x1E and character 0x61. Alt+Y has no character and is 0x1500; a character from UTF-8
// has no scan code, so e acute is 0x0082. A literal such as "\x1b" "E" must stay split, because a
// hex escape takes in every hex digit that follows it. Bytes from 0x80 up are read as UTF-8 if
// they form a whole character, else as meta: 0xC3 before 'q' is 'C' with the top bit set, hence
// Alt+C (0x2E00).
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // Plain keys.
        {"letter", "a", K{0x1E61}},
        {"capital", "Y", K{0x1559}},
        {"digit", "7", K{0x0837}},
        {"punctuation", "/?", K{0x352F, 0x353F}},
        {"space", " ", K{keys::kSpace}},
        {"cr is enter", "\r", K{keys::kEnter}},
        {"lf is enter", "\n", K{keys::kEnter}},
        {"del is backspace", "\x7f", K{keys::kBackspace}},
        {"bs is backspace", "\b", K{keys::kBackspace}},
        {"tab", "\t", K{keys::kTab}},
        {"ctrl c", "\x03", K{0x2E03}},
        {"ctrl a", "\x01", K{0x1E01}},
        {"ctrl z", "\x1a", K{0x2C1A}},
        {"lone esc", "\x1b", K{keys::kEsc}},
        {"esc esc", "\x1b\x1b", K{keys::kEsc, keys::kEsc}},
        // Alt+key: Esc and the key in one burst, or the key's byte with the meta bit, is the
        // PC's one extended key, which no screen takes for Esc or for the character.
        {"alt y", "\x1by", K{0x1500}},
        {"alt shift e", "\x1b" "E", K{0x1200}},
        {"alt 1", "\x1b" "1", K{0x7800}},
        {"alt shift 1", "\x1b!", K{0x7800}},
        {"alt 0", "\x1b" "0", K{0x8100}},
        {"alt equals", "\x1b=", K{0x8300}},
        {"alt slash", "\x1b/", K{0x3500}},
        {"alt enter", "\x1b\r", K{0x1C00}},
        {"alt backspace", "\x1b\x7f", K{0x0E00}},
        {"alt bracket", "\x1b[", K{0x1A00}},
        {"alt shift o", "\x1bO", K{0x1800}},
        {"ctrl alt letter is no key", "\x1b\x19", K{}},
        {"alt beyond ascii is no key", "\x1b\xc3\xa9q", K{0x1071}},
        {"meta y", "\xf9", K{0x1500}},
        {"meta a", "\xe1", K{0x1E00}},
        {"meta then a key", "\xe1q", K{0x1E00, 0x1071}},
        {"esc then a key later is esc and the key", "\x1b", K{keys::kEsc}},
        // Cursor keys, normal and application forms.
        {"csi up", "\x1b[A", K{keys::kUp}},
        {"csi down", "\x1b[B", K{keys::kDown}},
        {"csi right", "\x1b[C", K{keys::kRight}},
        {"csi left", "\x1b[D", K{keys::kLeft}},
        {"csi home", "\x1b[H", K{keys::kHome}},
        {"csi end", "\x1b[F", K{keys::kEnd}},
        {"ss3 up", "\x1bOA", K{keys::kUp}},
        {"ss3 down", "\x1bOB", K{keys::kDown}},
        {"ss3 right", "\x1bOC", K{keys::kRight}},
        {"ss3 left", "\x1bOD", K{keys::kLeft}},
        {"ss3 home", "\x1bOH", K{keys::kHome}},
        {"ss3 end", "\x1bOF", K{keys::kEnd}},
        {"keypad enter", "\x1bOM", K{keys::kEnter}},
        {"shift up is up", "\x1b[1;2A", K{keys::kUp}},
        {"ctrl left", "\x1b[1;5D", K{0x7300}},
        // Editing keys, vt220 and Linux console forms.
        {"home 1~", "\x1b[1~", K{keys::kHome}},
        {"ins", "\x1b[2~", K{keys::kIns}},
        {"del", "\x1b[3~", K{keys::kDel}},
        {"end 4~", "\x1b[4~", K{keys::kEnd}},
        {"pgup", "\x1b[5~", K{keys::kPgUp}},
        {"pgdn", "\x1b[6~", K{keys::kPgDn}},
        {"rxvt home", "\x1b[7~", K{keys::kHome}},
        {"rxvt end", "\x1b[8~", K{keys::kEnd}},
        // Function keys.
        {"ss3 f1", "\x1bOP", K{keys::fkey(1)}},
        {"ss3 f4", "\x1bOS", K{keys::fkey(4)}},
        {"vt f1", "\x1b[11~", K{keys::fkey(1)}},
        {"f5", "\x1b[15~", K{keys::fkey(5)}},
        {"f6", "\x1b[17~", K{keys::fkey(6)}},
        {"f10", "\x1b[21~", K{keys::kF10}},
        {"linux f1", "\x1b[[A", K{keys::fkey(1)}},
        {"linux f5", "\x1b[[E", K{keys::fkey(5)}},
        {"xterm shift f1", "\x1b[1;2P", K{keys::kShiftF1}},
        {"xterm shift f4", "\x1b[1;2S", K{keys::shift_fkey(4)}},
        {"ss3 shift f1", "\x1bO2P", K{keys::kShiftF1}},
        {"xterm shift f6", "\x1b[17;2~", K{keys::kShiftF6}},
        {"xterm shift f10", "\x1b[21;2~", K{keys::shift_fkey(10)}},
        {"linux shift f3", "\x1b[25~", K{keys::shift_fkey(3)}},
        {"linux shift f5", "\x1b[28~", K{keys::shift_fkey(5)}},
        {"linux shift f6", "\x1b[29~", K{keys::kShiftF6}},
        {"linux shift f8", "\x1b[32~", K{keys::shift_fkey(8)}},
        {"linux shift f10", "\x1b[34~", K{keys::shift_fkey(10)}},
        {"f11", "\x1b[23~", K{0x8500}},
        {"shift tab", "\x1b[Z", K{0x0F00}},
        // UTF-8: code page 437 characters come through, the rest is dropped.
        {"e acute", "\xc3\xa9", K{0x0082}},
        {"box double", "\xe2\x95\x90", K{0x00CD}},
        {"no cp437 glyph", "\xe2\x82\xac", K{}},
        {"emoji", "\xf0\x9f\x98\x80", K{}},
        {"overlong", "\xe0\x82\xa9", K{}},
        {"stray continuation", "\x80q", K{0x1071}},
        {"cut utf-8 is meta", "\xc3q", K{0x2E00, 0x1071}},
        // Unknown sequences are swallowed whole.
        {"device attributes", "\x1b[?1;2c", K{}},
        {"bracketed paste mark", "\x1b[200~", K{}},
        {"focus in", "\x1b[I", K{}},
        {"sgr mouse", "\x1b[<0;10;5M", K{}},
        {"unknown tilde", "\x1b[99~", K{}},
        {"intermediate", "\x1b[1 q", K{}},
        {"overlong params", "\x1b[" + std::string(40, '1') + "~x", K{0x2D78}},
        {"bad modifier", "\x1b[1;99A", K{}},
        {"cut by control", "\x1b[1\x03", K{0x2E03}},
        {"cut by esc", "\x1b[1\x1b[B", K{keys::kDown}},
        {"unfinished csi dropped at timeout", "\x1b[1;", K{}},
        {"keys around a sequence", "a\x1b[Ab", K{0x1E61, keys::kUp, 0x3062}},
    };
    return all;
}

TEST(KeyDecoder, DecodesEveryForm) {
    // A mismatch does not stop the loop, so one run lists every failing form by its name.
    for (const Case& c : cases()) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, HoldsASequenceUntilItEndsOrTimesOut) {
    KeyDecoder d;
    std::vector<KeyCode> out;
    d.feed(0x1B, out);
    // After 0x1B alone the decoder can't tell yet between the Esc key, Alt with a key, and the
    // start of a sequence. Giving out Esc at once would turn Home into Esc and the loose
    // characters "[1~".
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(out.empty());
    d.feed('[', out);
    d.feed('1', out);
    EXPECT_TRUE(out.empty());
    d.feed('~', out);
    EXPECT_EQ(out, K{keys::kHome});
    EXPECT_FALSE(d.pending());
    d.timeout(out);
    EXPECT_EQ(out, K{keys::kHome});  // nothing held, nothing added

    // A key after the Esc has timed out is a key of its own, not Alt+key.
    out.clear();
    d.feed(0x1B, out);
    d.timeout(out);
    d.feed('y', out);
    // The same two bytes without the timeout between them are the single key 0x1500; here 'y'
    // keeps its character, 0x79, under scan code 0x15.
    EXPECT_EQ(out, (K{keys::kEsc, 0x1579}));
}

TEST(KeyDecoder, AsciiScanCodesMatchTheUsLayout) {
    // The keys of this row have consecutive scan codes from 0x10, so a letter's place in the
    // string is its offset: 'y' is at 5 and gives 0x15. This works because no letter occurs twice.
    for (char c : std::string("qwertyuiop")) EXPECT_EQ(pc_key_of_ascii(c) >> 8, 0x10 + std::string("qwertyuiop").find(c));
    // A shifted character carries the scan code of the key it is typed with: '"' shares 0x28 with
    // the apostrophe, and '+' shares 0x0D with '='.
    EXPECT_EQ(pc_key_of_ascii('"'), 0x2822);
    EXPECT_EQ(pc_key_of_ascii('|'), 0x2B7C);
    EXPECT_EQ(pc_key_of_ascii('~'), 0x297E);
    EXPECT_EQ(pc_key_of_ascii('+'), 0x0D2B);
}

// Garbage never yields anything but known key codes, never more keys than bytes, and the
// decoder is in step again once the input goes quiet.
TEST(KeyDecoder, GarbageYieldsOnlyValidKeysAndResynchronises) {
    // Fixed seeds make the generator repeat the same bytes on every run, and the seed printed with
    // a bad key is enough to replay it.
    for (unsigned seed : {1u, 2u, 3u, 42u, 1234u}) {
        std::mt19937 rng(seed);
        KeyDecoder d;
        std::vector<KeyCode> out;
        std::size_t bytes = 0;
        for (int i = 0; i < 20000; ++i) {
            // Mostly the bytes that start and fill sequences, to reach deep states.
            static const std::string likely = "\x1b[O;0123456789~ABCDPQRS\xc3\xe2\x95";
            // About one byte in three is drawn from the full range 0 to 255, the others from the
            // likely ones.
            std::uint8_t b = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng())
                                             : static_cast<std::uint8_t>(likely[rng() % likely.size()]);
            d.feed(b, out);
            ++bytes;
            // Going quiet at random points, about once in 50 bytes, makes the timeout meet
            // half-finished sequences of many kinds.
            if (rng() % 50 == 0) d.timeout(out);
        }
        // Settles the tail before the checks: a held key must be counted too, and leftover bytes
        // could otherwise mix with the arrow key fed below.
        d.timeout(out);
        // Holds because a sequence costs more bytes than it yields keys, as three for Up, and a
        // plain key costs one. A decoder that gave out held bytes twice would break it.
        EXPECT_LE(out.size(), bytes);
        for (KeyCode k : out) ASSERT_TRUE(is_decoder_key(k)) << std::hex << k << " seed " << seed;
        std::vector<KeyCode> after;
        for (char c : std::string("\x1b[A")) d.feed(static_cast<std::uint8_t>(c), after);
        // A fresh vector shows this key alone. No timeout is needed, since the final 'A' completes
        // the sequence.
        EXPECT_EQ(after, K{keys::kUp});
    }
}

}  // namespace
