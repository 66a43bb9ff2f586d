// The forms an EDID travels in, as the field's tools print them, read back into the bytes;
// dumps that lost or could not read bytes are refused with the line that shows it.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "edid/image.h"
#include "corpus.h"
#include "oracle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A base block announcing one CTA-861 extension, and the extension.
Bytes two_blocks() {
    edid::Block base = corpus::load("sun-gdm-1.3-interlaced.bin");
    // The count is covered by the checksum, so it must be set before the sum is fixed.
    base[edid::kExtensionsAt] = 1;
    edid::fix_checksum(base);
    // All bytes but the tag, the revision and the checksum stay zero. The first two add up to 5,
    // so the checksum becomes 0xFB to bring the block's sum to 0 modulo 256.
    edid::Block ext{};
    ext[0] = 0x02;
    ext[1] = 0x03;
    edid::fix_checksum(ext);
    Bytes out(base.begin(), base.end());
    out.insert(out.end(), ext.begin(), ext.end());
    return out;
}

std::string hex(std::uint8_t b) {
    // Two digits and the terminating zero.
    char s[3];
    std::snprintf(s, sizeof s, "%02x", b);
    return s;
}

// Printable ASCII is kept and anything else becomes a dot, as in the character column of a dump.
char shown(std::uint8_t b) { return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.'; }

std::string xxd_plain(const Bytes& b) {  // xxd -p: 30 bytes a line, run together
    std::string out;
    // A line ends after 30 bytes or at the last byte, never twice: 256 bytes make eight full lines
    // and one of 16.
    for (std::size_t i = 0; i < b.size(); ++i) out += hex(b[i]) + (i % 30 == 29 || i + 1 == b.size() ? "\n" : "");
    return out;
}

std::string xxd_default(const Bytes& b) {  // xxd: offset, groups of two bytes, characters
    std::string out;
    // Reads full rows of 16, so the input's length must be a multiple of 16; whole EDID blocks
    // always are.
    for (std::size_t row = 0; row < b.size(); row += 16) {
        char off[24];
        std::snprintf(off, sizeof off, "%08zx:", row);
        out += off;
        // The character column can contain letters that are also hex digits, such as 'a' for 0x61,
        // so a reader has to tell it apart from the bytes.
        std::string chars;
        for (std::size_t i = row; i < row + 16; ++i) {
            out += (i % 2 == 0 ? " " : "") + hex(b[i]);
            chars += shown(b[i]);
        }
        out += "  " + chars + "\n";
    }
    return out;
}

std::string i2cdump(const Bytes& b) {  // i2cdump -y N 0x50: heading, offsets 00-f0, characters
    std::string out = "No size specified (using byte-data access)\n"
                      "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    for (std::size_t row = 0; row < b.size(); row += 16) {
        // The offset has two digits and would start again at 00 after 256 bytes; two blocks just
        // fit, ending with row f0.
        out += hex(static_cast<std::uint8_t>(row)) + ":";
        std::string chars;
        for (std::size_t i = row; i < row + 16; ++i) {
            out += " " + hex(b[i]);
            chars += shown(b[i]);
        }
        out += "    " + chars + "\n";
    }
    return out;
}

std::string xrandr(const Bytes& b) {  // xrandr --verbose: the EDID among an output's properties
    // The lines around the dump hold numbers and hex values of their own, such as 0x42, which must
    // not be taken for EDID bytes.
    std::string out = "Screen 0: minimum 320 x 200, current 1280 x 1024, maximum 8192 x 8192\n"
                      "VGA-1 connected primary 1280x1024+0+0 (0x42) normal (normal left inverted right) 376mm x 301mm\n"
                      "\tIdentifier: 0x41\n\tTimestamp:  1027\n\tCRTC:       0\n\tEDID: \n";
    for (std::size_t i = 0; i < b.size(); ++i) out += (i % 16 == 0 ? "\t\t" : "") + hex(b[i]) + (i % 16 == 15 ? "\n" : "");
    // The property that follows has a line indented by two tabs, just like the hex rows, so
    // indentation alone does not mark the end of the dump.
    return out + "\tBorderDimensions: 4 \n\t\tsupported: 4\n\tTearFree: off \n  1280x1024 (0x42) 108.000MHz +HSync +VSync\n";
}

// edid-decode's own report, its hex dump first.
std::string edid_decode(const Bytes& b) { return oracle::run_report(b); }

// Prints the same 256 bytes in each form and expects exactly those bytes back, with headings,
// offsets and character columns left out.
TEST(EdidHexText, EachToolsDumpGivesTheBytes) {
    const Bytes bytes = two_blocks();
    struct Form {
        const char* name;
        std::function<std::string(const Bytes&)> print;
    };
    const Form forms[] = {
        {"xxd -p", xxd_plain}, {"xxd", xxd_default}, {"i2cdump", i2cdump}, {"xrandr --verbose", xrandr},
        {"edid-decode", edid_decode},
        {"xxd -p, saved with CR LF", [](const Bytes& b) {
             // Puts a carriage return before each newline, as when the dump was saved on Windows.
             std::string text;
             for (char c : xxd_plain(b)) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const std::string text = f.print(bytes);
        const Bytes as_bytes(text.begin(), text.end());
        ASSERT_TRUE(edid::is_text(as_bytes));
        Bytes got;
        std::string why;
        ASSERT_TRUE(edid::bytes_of_hex_text(text, got, why)) << why << "\n" << text;
        EXPECT_EQ(got, bytes) << text;
    }
    // This program's own grid of the EEPROM's EDID, offsets from 80.
    std::string grid = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    // The offsets start at 0x80 instead of 0, so a reader must accept a first offset other than
    // zero and follow on from there. Only the base block is printed, and the 128 bytes are
    // accepted although it announces an extension.
    for (std::size_t row = 0; row < 128; row += 16) {
        grid += hex(static_cast<std::uint8_t>(0x80 + row)) + ": ";
        for (std::size_t i = row; i < row + 16; ++i) grid += hex(bytes[i]) + " ";
        grid += "   ........\n";
    }
    Bytes got;
    std::string why;
    ASSERT_TRUE(edid::bytes_of_hex_text(grid, got, why)) << why;
    EXPECT_EQ(got, Bytes(bytes.begin(), bytes.begin() + 128));
    // The raw bytes must not pass for text, otherwise a binary file would be parsed as a hex dump.
    EXPECT_FALSE(edid::is_text(bytes));
}

// Each refusal must give its reason, with the line number where a particular line shows the loss.
TEST(EdidHexText, ADumpThatLostOrCouldNotReadBytesIsRefused) {
    const Bytes bytes = two_blocks();
    std::string unreadable = i2cdump(bytes);
    unreadable.replace(unreadable.find("\n30: ") + 5, 2, "XX");
    std::string missing = i2cdump(bytes);
    const auto row = missing.find("\n40: ");
    missing.erase(row, missing.find('\n', row + 1) - row);
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"an unreadable byte", unreadable, "line 6: XX: the dump holds bytes that could not be read"},
        {"a missing line", missing, "line 7: offset 0x50 where 0x40 was due"},
        {"two outputs' EDIDs", xrandr(bytes) + "DVI-1 connected\n\tEDID: \n" + xxd_plain(bytes),
         "a second EDID (xrandr prints one for each output)"},
        {"no dump", "Screen 0: minimum 320 x 200\nVGA-1 disconnected\n", "no hex bytes in the text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes got;
        std::string why;
        EXPECT_FALSE(edid::bytes_of_hex_text(c.text, got, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(EdidImage, BlocksAreCountedAgainstTheBaseBlocksAnnouncement) {
    const Bytes bytes = two_blocks();
    edid::Image image;
    std::string why;
    ASSERT_TRUE(edid::image_of(bytes, image, why)) << why;
    ASSERT_EQ(image.extensions.size(), 1u);
    EXPECT_EQ(edid::extension_name(image.extensions[0]), "CTA-861 Extension Block");
    EXPECT_TRUE(edid::check(image).empty());

    // Only the base block is passed. The missing extension is not a reason to refuse the bytes:
    // image_of() succeeds, and check() then reports a warning. The image from the first call is
    // reused, so its old extension must be gone for "none follows" to appear.
    ASSERT_TRUE(edid::image_of(std::span(bytes).first(128), image, why));
    auto problems = edid::check(image);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity, edid::Severity::warning);
    EXPECT_EQ(problems[0].text, "The block announces 1 extension block, but none follows.");
    const Bytes base(bytes.begin(), bytes.begin() + 128);
    EXPECT_NE(oracle::run(base).text.find("specified 1 extension block(s), but found 0"), std::string::npos);

    Bytes spoilt = bytes;
    // Byte 200 lies in the extension, at offset 72, so the base block stays intact and the single
    // error comes from the extension.
    spoilt[200] ^= 1;
    ASSERT_TRUE(edid::image_of(spoilt, image, why));
    problems = edid::check(image);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity, edid::Severity::error);
    EXPECT_FALSE(oracle::run(spoilt).conformant);

    // None of these sizes is a whole number of blocks. 129 has to come last, because the next line
    // examines the reason left by the final call.
    for (std::size_t size : {0u, 100u, 129u}) EXPECT_FALSE(edid::image_of(std::span(bytes).first(size), image, why)) << size;
    EXPECT_NE(why.find("129 bytes; an EDID is 1 to 256 blocks of 128 bytes"), std::string::npos) << why;
}

}  // namespace
