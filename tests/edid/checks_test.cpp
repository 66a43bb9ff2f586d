// Broken blocks: each gives its problem, and edid-decode finds the same block wanting.
#include <functional>

#include "edid/checks.h"
#include "edid/decode.h"
#include "edid/field_map.h"
#include "edid/text.h"
#include "corpus.h"
#include "oracle.h"

namespace {

using edid::Block;
using edid::Severity;

// One row of the table. The test loads the corpus block named by base, lets spoil damage that
// copy, then looks for a problem that contains text and has this severity. A row that leaves out
// the last field expects edid-decode to fail the block, so a row where the two checkers differ in
// strictness has to say so.
struct Broken {
    const char* name;
    const char* base;
    // Edits the block in place. Each row loads its own copy, so the damage does not reach the rows
    // after it.
    std::function<void(Block&)> spoil;
    // Whether the checksum is recomputed after spoil. It is false only for the row that damages
    // the checksum itself, which a recomputation would undo.
    bool fix_sum;
    Severity severity;
    const char* text;  // a part of the problem's text
    // What edid-decode's check makes of it: a failure, a warning only, or nothing.
    enum class Oracle { fails, warns, passes } oracle = Oracle::fails;
};
using Oracle = Broken::Oracle;

// Overwrites the text of a descriptor, which starts after its five leading bytes. The slot counts
// from zero, and a body should hold 13 bytes to fill the 18-byte descriptor exactly; the length is
// not checked, and a longer one would run into what follows. With "G90fB" the characters take
// bytes 5 to 9, so the first zero is byte 10, the one the expected message names.
void put_text(Block& b, std::size_t slot, const std::vector<std::uint8_t>& body) {
    std::copy(body.begin(), body.end(), b.begin() + static_cast<std::ptrdiff_t>(edid::descriptor_offset(slot) + 5));
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each base must be a block that check() finds nothing wrong with, because the test
// asserts that before it spoils anything.
const std::vector<Broken>& broken_blocks() {
    // Several rows sit on either side of a threshold. The clock limit at 0x48 + 9 counts in steps
    // of 10 MHz: 16 means 160 MHz, which 162 MHz passes by less than a step, so it is a warning;
    // 15 means 150 MHz, passed by 12 MHz, so it is an error. The detailed timing's clock is stored
    // low byte first in units of 10 kHz: F4 01 is 500, or 5 MHz, under the 10 MHz floor. A
    // standard timing's first byte gives the width as (byte + 31) * 8, so 0xE1 is 2048.
    static const std::vector<Broken> cases{
        {"no header", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { std::fill(b.begin(), b.begin() + 8, 0x5A); }, true,
         Severity::error, "No EDID header"},
        {"bad checksum", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[edid::kChecksumAt] ^= 0x01; }, false, Severity::error,
         "Checksum is"},
        {"version 2.0", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x12] = 2; b[0x13] = 0; }, true, Severity::error,
         "Version 2.0"},
        {"unterminated name", "viewsonic-g90-1.3-gtf.bin",
         [](Block& b) { put_text(b, 2, {'G', '9', '0', 'f', 'B', 0, 0, 0, 0, 0, 0, 0, 0}); }, true, Severity::warning,
         "not ended by 0x0A (byte 10 is 0x00)"},
        {"name padded with garbage", "viewsonic-g90-1.3-gtf.bin",
         [](Block& b) { put_text(b, 2, {'G', '9', '0', 0x0A, 'x', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}); }, true,
         Severity::warning, "padding after the 0x0A", Oracle::passes},
        {"DTD with zero clock", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x36] = 0; b[0x37] = 0; }, true, Severity::error,
         "first descriptor is not a detailed timing"},
        {"DTD clock under 10 MHz", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x36] = 0xF4; b[0x37] = 0x01; }, true,
         Severity::error, "under 10 MHz"},
        {"preferred timing above the range", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x48 + 6] = 80; }, true,
         Severity::error, "Detailed timing 1280x1024 in descriptor 1: vertical 85.02 Hz is outside the range's 50-80 Hz"},
        // A Dell 1.2 CRT's shape: 1600x1200 at 60 Hz (162 MHz) under a limit of 160 MHz.
        {"standard timing above the clock by less than its step", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x48 + 9] = 16; },
         true, Severity::warning,
         "Standard timing 2 (1600x1200 at 60 Hz): pixel clock 162.00 MHz is above the range's 160 MHz (may be rounding)",
         Oracle::warns},
        // 720x400 at "88" Hz runs at 87.85 Hz: a nominal rate a hertz above the limit may be within it.
        {"established timing a nominal hertz above the range", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x48 + 6] = 87; },
         true, Severity::warning,
         "Established timing 720x400 at 88 Hz: vertical 88.00 Hz is outside the range's 50-87 Hz (may be rounding)",
         Oracle::warns},
        {"standard timing above the clock by a step", "viewsonic-g90-1.3-gtf.bin", [](Block& b) { b[0x48 + 9] = 15; }, true,
         Severity::error, "Standard timing 2 (1600x1200 at 60 Hz): pixel clock 162.00 MHz is above the range's 150 MHz."},
        // A Samsung 1.2 CRT's shape: 2048x1536 at 60 Hz, no DMT mode, so GTF's 267 MHz, under 210 MHz.
        {"GTF standard timing above the clock", "ibm-p70-1.2.bin",
         [](Block& b) { b[0x26 + 6] = 0xE1; b[0x26 + 7] = 0x40; b[0x36 + 36 + 9] = 21; }, true, Severity::error,
         "Standard timing 4 (2048x1536 at 60 Hz, GTF): pixel clock 266.95 MHz is above the range's 210 MHz."},
        // From 1.4 a listed timing may pass the range: edid-decode only warns.
        {"GTF standard timing above the clock in 1.4", "lg-flatron-1.4-model-year.bin",
         [](Block& b) { b[0x26 + 6] = 0xE1; b[0x26 + 7] = 0x40; }, true, Severity::warning,
         "Standard timing 4 (2048x1536 at 60 Hz, GTF): pixel clock 266.95 MHz is above the range's 230 MHz (EDID 1.4",
         Oracle::warns},
        {"standard-timing descriptor above the line rate", "viewsonic-g90-1.3-gtf.bin",
         [](Block& b) { b[0x6C + 5] = 0xA9; b[0x6C + 6] = 0x59; }, true, Severity::error,
         "Descriptor 4 standard timing 1 (1600x1200 at 85 Hz): line rate 106.250 kHz is outside the range's 30-97 kHz."},
        // An old 640x350 mode whose vertical borders leave no back porch.
        {"back porch taken by the borders", "viewsonic-g90-1.3-gtf.bin",
         [](Block& b) {
             // These are 18 bytes, the length of one descriptor, so the copy to 0x36 replaces
             // descriptor 1 whole and stops just before descriptor 2 at 0x48.
             const std::uint8_t dtd[] = {0xD5, 0x09, 0x80, 0xA0, 0x20, 0x5E, 0x63, 0x10,
                                         0x10, 0x60, 0x52, 0x08, 0x68, 0x0E, 0x11, 0x00, 0x1F, 0x1A};
             std::copy(std::begin(dtd), std::end(dtd), b.begin() + 0x36);
         }, true, Severity::warning, "Descriptor 1: no vertical back porch."},
        {"sRGB claimed on CRT phosphors", "sun-gdm-1.3-interlaced.bin", [](Block& b) { b[0x18] |= 0x04; }, true,
         Severity::warning, "sRGB is claimed"},
        {"unused standard timing 00 00", "sun-gdm-1.3-interlaced.bin", [](Block& b) { b[0x36 - 2] = 0; b[0x36 - 1] = 0; }, true,
         Severity::warning, "Standard timing 8: unused code 00 00 should be 01 01"},
        {"model year in 1.3", "sun-gdm-1.3-interlaced.bin", [](Block& b) { b[0x10] = 0xFF; }, true, Severity::warning,
         "Week 0xFF"},
        {"GTF range without continuous frequency", "lg-flatron-1.4-model-year.bin", [](Block& b) { b[0x48 + 10] = 0; }, true,
         Severity::warning, "a GTF range, but the block does not claim continuous frequency"},
        {"duplicate descriptor", "nec-multisync-1.1.bin",
         [](Block& b) { std::copy(b.begin() + 0x5A, b.begin() + 0x6C, b.begin() + 0x6C); }, true, Severity::warning,
         "Descriptor 4: the same bytes as descriptor 3", Oracle::passes},
        {"DTD larger than the image", "ibm-p70-1.2.bin", [](Block& b) { b[0x36 + 12] = 0xFF; }, true, Severity::warning,
         "image size 511x240 mm does not match the block's 32x24 cm"},
    };
    return cases;
}

// Runs both checkers on the same spoilt bytes, so each row pins our message and severity and
// edid-decode's verdict together. A change to check() that alters a wording, or moves a problem
// between warning and error, shows up here.
TEST(EdidChecks, EachBrokenBlockGivesItsProblemAndEdidDecodesVerdict) {
    for (const Broken& c : broken_blocks()) {
        SCOPED_TRACE(c.name);
        Block b = corpus::load(c.base);
        // The block must start without problems, otherwise a match found later might not come from
        // the damage. A failed ASSERT ends the whole test, so the remaining rows are not run.
        ASSERT_TRUE(edid::check(b).empty()) << "the corpus block is clean";
        c.spoil(b);
        // This has to follow spoil. With a stale checksum edid-decode would fail the block for
        // that alone, and the rows that expect a warning or a pass could not be told apart.
        if (c.fix_sum) edid::fix_checksum(b);
        const auto problems = edid::check(b);
        // Looks for the expected text anywhere within a problem, so a row need not spell out the
        // whole message. Other problems caused by the same damage are allowed and not checked.
        const auto found = std::find_if(problems.begin(), problems.end(), [&](const edid::Problem& p) {
            return p.text.find(c.text) != std::string::npos;
        });
        // Must be an ASSERT, since the next line dereferences found. The failure message lists the
        // decoded block and all the problems that were reported.
        ASSERT_NE(found, problems.end()) << edid::describe_text(edid::decode(b), problems);
        EXPECT_EQ(found->severity, c.severity) << found->text;
        const oracle::Report r = oracle::run(corpus::bytes(b));
        // Failure is tested first, so a block that fails and also has timings out of range counts
        // as fails. Only the out-of-range warning counts as warns; a conformant block with other
        // warnings is still passes.
        const Oracle theirs = !r.conformant ? Oracle::fails
                              : r.text.find("Some timings are out of range") != std::string::npos ? Oracle::warns
                                                                                                  : Oracle::passes;
        EXPECT_EQ(theirs, c.oracle) << r.text.substr(r.text.find("----"));
    }
}

// Asks for agreement in both directions: a block edid-decode finds no failure in must give no
// problem at all here, not even a warning, and a block it does fail must give at least one. The
// 1.0 block is exempt, and for it only edid-decode's failure is confirmed.
TEST(EdidChecks, CorpusBlocksAreCleanWhereEdidDecodeFindsNoFailure) {
    for (const auto& path : corpus::files()) {
        SCOPED_TRACE(path.filename().string());
        const Block b = corpus::load(path.filename().string());
        // Uses the list of failures, so a block for which edid-decode prints only warnings still
        // counts as clean.
        const bool theirs_clean = oracle::run(corpus::bytes(b)).failures.empty();
        // The 1.0 block carries display descriptors, as monitors of its time did: not a fault here.
        if (path.filename() == "sony-cpd-1.0.bin") EXPECT_FALSE(theirs_clean);
        else EXPECT_EQ(!edid::has_error(edid::check(b)) && edid::check(b).empty(), theirs_clean);
    }
}

TEST(EdidChecks, AnyBytesDecodeAndBadVendorCodesShowAsTheirCharacters) {
    // Value initialisation zeroes the block, so the header is wrong too, and decode() has to cope
    // with bytes that form no valid EDID.
    Block b{};
    b[0x08] = 0x00;  // codes 0, 0, 27
    b[0x09] = 0x1B;
    const edid::Decoded d = edid::decode(b);
    // Each 5-bit code is added to 64, so that 1 is 'A'. Code 0 therefore shows as '@' and code 27
    // as character 91, '['; codes beyond the 26 letters are shown rather than dropped.
    EXPECT_EQ(d.vendor.letters, "@@[");
    EXPECT_FALSE(d.header_ok);
    const auto problems = edid::check(b);
    EXPECT_TRUE(edid::has_error(problems));
    // The opening quote is part of the search, so the message must show the letters in quotes,
    // starting with the first.
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const auto& p) { return p.text.find("'@@['") != std::string::npos; }));
}

TEST(EdidChecks, AspectRatioTakesThePlaceOfTheSizeFrom14) {
    Block b = corpus::load("dell-digital-1.4.bin");
    // The stored value is the ratio times 100, less 99: 79 + 99 = 178, or 1.78.
    b[0x15] = 79;  // 1.78, landscape
    // The zero in the second size byte is what turns the first into a landscape ratio; with both
    // bytes set they would be a width and height in centimetres.
    b[0x16] = 0;
    edid::fix_checksum(b);
    const edid::Decoded d = edid::decode(b);
    // Asserted before the value is dereferenced on the next line.
    ASSERT_TRUE(d.aspect_ratio());
    EXPECT_NEAR(*d.aspect_ratio(), 1.78, 1e-9);
    EXPECT_FALSE(d.has_image_size());
}

TEST(EdidFieldMap, NamesTheFieldOfEveryByte) {
    // The names from 0x36 on depend on what each descriptor holds, so the expected values below
    // are tied to this block: a detailed timing, a range, a product name and a serial number text.
    const Block b = corpus::load("nec-multisync-1.1.bin");
    // A probe offset with the name and the first and last byte expected for its field, both
    // inclusive. Some probes fall inside a field: 0x5A + 7 is 0x61, in the name text that runs
    // from 0x5F to 0x6B.
    struct Case {
        std::size_t offset;
        const char* name;
        std::size_t first, last;
    } cases[] = {
        {0x03, "Header", 0x00, 0x07},
        {0x0E, "Serial number (32-bit)", 0x0C, 0x0F},
        {0x14, "Video input definition", 0x14, 0x14},
        {0x27, "Standard timing 1: aspect, rate", 0x26, 0x27},
        {0x37, "Descriptor 1: DTD, pixel clock", 0x36, 0x37},
        {0x36 + 17, "Descriptor 1: DTD, interlace/sync flags", 0x47, 0x47},
        {0x48 + 6, "Descriptor 2: range, v max (Hz)", 0x4E, 0x4E},
        {0x5A + 7, "Descriptor 3: product name", 0x5F, 0x6B},
        {0x6C + 3, "Descriptor 4: tag: serial number text", 0x6F, 0x6F},
        {0x7F, "Checksum", 0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        const edid::Field f = edid::field_at(b, c.offset);
        EXPECT_EQ(f.name, c.name) << c.offset;
        EXPECT_EQ(f.first, c.first) << c.offset;
        EXPECT_EQ(f.last, c.last) << c.offset;
    }
    // Covers the whole block, so that no byte is left without a name and no name is longer than
    // the declared maximum.
    for (std::size_t i = 0; i < edid::kBlockSize; ++i) {
        const std::string name = edid::field_at(b, i).name;
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LE(name.size(), edid::kMaxFieldName) << name;
    }
    // The first offset past the block gives an empty name.
    EXPECT_TRUE(edid::field_at(b, 128).name.empty());
}

TEST(EdidText, SummaryPutsProblemsFirstAndPagesFitTheWorkArea) {
    Block b = corpus::load("viewsonic-g90-1.3-gtf.bin");
    b[0x48 + 6] = 80;  // the range's top below the preferred timing's rate
    edid::fix_checksum(b);
    const edid::Decoded d = edid::decode(b);
    const auto lines = edid::summary(d, edid::check(b, d), 78);
    // Guards the access to lines[0] below.
    ASSERT_FALSE(lines.empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the error comes before the decoded fields.
    EXPECT_EQ(lines[0].rfind("ERROR Detailed timing 1280x1024", 0), 0u) << lines[0];
    for (const std::string& l : lines) EXPECT_LE(l.size(), 78u) << l;
    const std::size_t rows = 16;
    const std::size_t pages = edid::page_count(lines.size(), rows);
    std::vector<std::string> joined;
    // Joins the pages again and compares them with the full list, which shows that paging loses,
    // repeats and reorders nothing, including on a last page that is only partly filled.
    for (std::size_t p = 0; p < pages; ++p) {
        const auto part = edid::page(lines, p, rows);
        EXPECT_LE(part.size(), rows);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, lines);
    // Pages count from zero, so the index equal to the page count is the first one past the end,
    // and it gives an empty page.
    EXPECT_TRUE(edid::page(lines, pages, rows).empty());
    // An empty problem list is passed on purpose. The text reports the list it is given and does
    // not run the checks itself, so it says "No problems." although this block has one.
    const std::string text = edid::describe_text(d, {});
    EXPECT_NE(text.find("Monitor ranges (Secondary GTF): 50-80 Hz V, 30-97 kHz H, max dotclock 230 MHz"), std::string::npos) << text;
    EXPECT_NE(text.find("No problems."), std::string::npos);
}

}  // namespace
