// The production line's setters: what they set edid-decode reads back; what does not fit is
// refused and the block left as it was.
#include "edid/checks.h"
#include "edid/setters.h"
#include "corpus.h"
#include "oracle.h"

namespace {

TEST(EdidSetters, FieldsSetAreReadBackByEdidDecode) {
    struct Case {
        const char* base;
        edid::Changes changes;
    };
    const Case cases[] = {
        // The serial text goes into the blank block's last free slot, the name into the next.
        {"blank-descriptors-1.3.bin", {3942u, "SN-000123", std::pair{29, 1996}, std::nullopt, "CRT-17", 1234u}},
        // An existing serial text and name are overwritten in their own slots.
        {"nec-multisync-1.1.bin", {0xFFFFFFFFu, "ABCDEFGHIJKLM", std::pair{53, 2245}, std::nullopt, "MultiSync XE", 65535u}},
        {"lg-flatron-1.4-model-year.bin", {1u, "Z1", std::nullopt, 2003, "FLATRON", 0u}},
        {"dell-digital-1.4.bin", {std::nullopt, std::nullopt, std::pair{54, 1990}, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        edid::Block b = corpus::load(c.base);
        const edid::SetResult r = edid::apply(b, c.changes);
        ASSERT_TRUE(r) << r.reason;
        EXPECT_TRUE(edid::checksum_ok(b));
        const oracle::Report theirs = oracle::run(corpus::bytes(b));
        const edid::Changes& w = c.changes;
        if (w.serial) { EXPECT_EQ(theirs.serial, *w.serial); }
        if (w.serial_text) { EXPECT_EQ(theirs.serial_text, *w.serial_text); }
        if (w.name) { EXPECT_EQ(theirs.name, *w.name); }
        if (w.product) { EXPECT_EQ(theirs.product, *w.product); }
        if (w.made) {
            EXPECT_EQ(theirs.week, static_cast<unsigned>(w.made->first));
            EXPECT_EQ(theirs.year, w.made->second);
        }
        if (w.model_year) { EXPECT_EQ(theirs.model_year, *w.model_year); }
        // The setters add no problem of their own (a name set may remove one).
        EXPECT_LE(edid::check(b).size(), edid::check(corpus::load(c.base)).size()) << theirs.text;
    }
}

TEST(EdidSetters, WhatDoesNotFitIsRefusedAndTheBlockLeftUntouched) {
    using Set = std::function<edid::SetResult(edid::BlockRef)>;
    struct Case {
        const char* base;
        Set set;
        const char* reason;
    };
    edid::Block headerless = corpus::load("sun-gdm-1.3-interlaced.bin");
    headerless[0] = 0x12;
    const Case cases[] = {
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_name(b, "FOURTEEN CHARS"); }, "has 14 characters"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_name(b, "caf\xC3\xA9"); }, "holds non-ASCII text"},
        // Seven Cyrillic letters are fourteen bytes: the reason is the letters, not the length.
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_name(b, "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB8\xD1\x82\xD0\xBE\xD1\x80"); },
         "the name holds non-ASCII text"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_serial_text(b, "SN\xC2\xB0" "42"); }, "the serial text holds non-ASCII"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_name(b, "TAB\tNAME"); }, "outside printable ASCII"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_name(b, ""); }, "empty"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_made(b, 0, 2000); }, "week 0 is not 1-53"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_made(b, 54, 2000); }, "week 54 is not 1-53"},
        {"samsung-957-1.4-cvt.bin", [](auto b) { return edid::set_made(b, 55, 2000); }, "week 55 is not 1-54"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_made(b, 10, 1989); }, "year 1989 is not 1990-2245"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_made(b, 10, 2246); }, "year 2246"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_model_year(b, 2001); }, "a model year needs EDID 1.4"},
        {"sun-gdm-1.3-interlaced.bin", [](auto b) { return edid::set_product_code(b, 70000); }, "above 65535"},
        {"viewsonic-g90-1.3-gtf.bin", [](auto b) { return edid::set_serial_text(b, "123"); }, "no free descriptor slot"},
        // All or nothing: the valid serial is not written when the name is refused.
        {"sun-gdm-1.3-interlaced.bin", [](auto b) {
             edid::Changes c;
             c.serial = 77;
             c.name = "NAME THAT IS TOO LONG";
             return edid::apply(b, c);
         }, "has 21 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        edid::Block b = corpus::load(c.base);
        const edid::Block before = b;
        const edid::SetResult r = c.set(b);
        EXPECT_FALSE(r);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_EQ(b, before);
    }
    const edid::Block before = headerless;
    const edid::SetResult r = edid::set_serial_number(headerless, 5);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.reason, "the block has no EDID header");
    EXPECT_EQ(headerless, before);
}

// A text spread over two descriptors, as blocks with a long name or serial carry it: setting
// it leaves one descriptor, so a PC does not join the old second part to the new text.
TEST(EdidSetters, ATextSplitOverTwoDescriptorsBecomesOne) {
    struct Case {
        std::uint8_t tag;
        std::function<edid::SetResult(edid::BlockRef, const char*)> set;
        std::function<std::string(const oracle::Report&)> read;
    };
    const Case cases[] = {
        {0xFC, [](auto b, const char* t) { return edid::set_name(b, t); }, [](const oracle::Report& r) { return r.name; }},
        {0xFF, [](auto b, const char* t) { return edid::set_serial_text(b, t); },
         [](const oracle::Report& r) { return r.serial_text; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned{c.tag});
        edid::Block b = corpus::load("blank-descriptors-1.3.bin");
        const auto put = [&](std::size_t slot, const char (&text)[14]) {
            const std::size_t at = edid::descriptor_offset(slot);
            std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), edid::kDescriptorSize, std::uint8_t{0});
            b[at + 3] = c.tag;
            std::copy(text, text + 13, b.begin() + static_cast<std::ptrdiff_t>(at + 5));
        };
        put(1, "SN425A175\n   ");
        put(2, "4R9X\n        ");
        edid::fix_checksum(b);
        ASSERT_EQ(c.read(oracle::run(corpus::bytes(b))), "SN425A1754R9X");
        ASSERT_TRUE(c.set(b, "SN42"));
        EXPECT_EQ(c.read(oracle::run(corpus::bytes(b))), "SN42");
    }
}

}  // namespace
