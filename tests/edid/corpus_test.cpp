// Every corpus block decoded by the room and by edid-decode, compared field by field.
#include <cmath>
#include <iostream>

#include "edid/decode.h"
#include "edid/json.h"
#include "corpus.h"
#include "oracle.h"

namespace {

// Counts comparisons for the closing summary line. A mismatch is reported as a non-fatal failure,
// so one run shows every differing field instead of stopping at the first. The two sides may have
// different types as long as they compare with ==.
struct Tally {
    int compared = 0;
    int agreed = 0;
    template <typename A, typename B>
    void same(const A& ours, const B& theirs, const std::string& what) {
        ++compared;
        if (ours == theirs) ++agreed;
        else ADD_FAILURE() << what << ": ours " << ::testing::PrintToString(ours) << ", edid-decode's "
                           << ::testing::PrintToString(theirs);
    }
};

// Compares two timing lists position by position, so their order matters too. Nominal lists get
// only size and approximate rate; detailed ones also get exact clock and interlace.
void compare_timings(Tally& t, const std::string& what, const nlohmann::ordered_json& ours,
                     const std::vector<oracle::Timing>& theirs, bool nominal) {
    t.same(ours.size(), theirs.size(), what + " count");
    // Stops at the shorter list: a differing count has already been reported above, and going on
    // would read past the end of one of them.
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        const auto& o = ours[i];
        const std::string at = what + " " + std::to_string(i);
        t.same(o["w"].get<unsigned>(), theirs[i].w, at + " width");
        t.same(o["h"].get<unsigned>(), theirs[i].h, at + " height");
        // A nominal rate is the mode's name (72 for 72.8 Hz); a detailed one is computed.
        const double hz = o["hz"].get<double>();
        // The difference must be under a whole hertz: 72 against 72.8 agrees, 72 against 73 does
        // not.
        if (nominal) t.same(std::fabs(hz - theirs[i].hz) < 1.0, true, at + " rate " + std::to_string(theirs[i].hz));
        else t.same(std::lround(hz * 100), std::lround(theirs[i].hz * 100), at + " rate");
        if (!nominal) {
            // Rounding before the comparison keeps binary fractions from costing a kilohertz:
            // 74.25 MHz must equal 74250.
            t.same(o["pixel_clock_khz"].get<long>(), std::lround(theirs[i].clock_mhz * 1000), at + " clock");
            t.same(o["interlaced"].get<bool>(), theirs[i].interlaced, at + " interlace");
        }
    }
}

TEST(EdidCorpus, EveryBlockDecodesAsEdidDecodeReadsIt) {
    Tally t;
    const auto files = corpus::files();
    // Without this minimum a corpus that was not found, or only partly, would pass with little or
    // nothing compared.
    ASSERT_GE(files.size(), 9u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const edid::Block block = corpus::load(path.filename().string());
        const edid::Decoded d = edid::decode(block);
        const auto j = edid::to_json(block);
        const oracle::Report r = oracle::run(corpus::bytes(block));
        // An empty version means the output held no report that could be read, for instance
        // because edid-decode did not run. The output is shown, and the test stops before it
        // compares defaults.
        ASSERT_FALSE(r.version.empty()) << r.text;

        t.same(j["version"].get<std::string>(), r.version, "version");
        t.same(j["vendor"].get<std::string>(), r.vendor, "vendor");
        t.same(j["product"].get<unsigned>(), r.product, "product");
        t.same(j["serial"].get<std::uint32_t>(), r.serial, "serial");
        // A block has either a model year or a date of manufacture. If the key is missing on our
        // side, value() gives 0 and a mismatch is reported instead of an exception.
        if (r.model_year) t.same(j["made"].value("model_year", 0), *r.model_year, "model year");
        else {
            // The defaults stand for what edid-decode did not print. An unknown week is 0 in our
            // JSON, so a report with only a year compares as week 0.
            t.same(j["made"]["year"].get<int>(), r.year.value_or(-1), "year");
            t.same(j["made"]["week"].get<unsigned>(), r.week.value_or(0), "week");
        }
        t.same(j["input"].get<std::string>(), std::string(r.digital ? "digital" : "analog"), "input");
        if (r.image_cm) t.same(j["image_size_cm"], nlohmann::ordered_json::array({r.image_cm->first, r.image_cm->second}), "size");
        else t.same(j["image_size_cm"].is_null(), true, "no size");
        // A gamma of -1 stands for "none" on both sides, so a value present on one side only is a
        // mismatch.
        t.same(j["gamma"].is_null() ? -1.0 : j["gamma"].get<double>(), r.gamma.value_or(-1.0), "gamma");
        std::vector<std::string> dpms;
        for (const auto& s : j["dpms"]) {
            std::string w = s.get<std::string>();
            // Capitalises the first letter, because the words are compared with those in
            // edid-decode's report exactly as printed there.
            w[0] = static_cast<char>(std::toupper(w[0]));
            dpms.push_back(w);
        }
        t.same(dpms, r.dpms, "dpms");
        compare_timings(t, "established", j["established"], r.established, true);

        // Before 1.3 an aspect code of 00 is 1:1 here; edid-decode reads it as 16:10.
        auto theirs_standard = r.standard;
        // i walks all the slots, while k counts only the used ones, since edid-decode lists no
        // unused slots. Advancing k for an unused slot would correct the wrong entry.
        for (std::size_t i = 0, k = 0; i < d.standard.size(); ++i) {
            if (!d.standard[i].used) continue;
            if (d.standard[i].aspect == edid::Aspect::r1_1 && k < theirs_standard.size()) {
                // Confirms that the height really came from reading the code as 16:10 before
                // replacing it. For a width of 1280 edid-decode gives 800, which becomes 1280.
                EXPECT_EQ(theirs_standard[k].h, theirs_standard[k].w * 10 / 16);
                theirs_standard[k].h = theirs_standard[k].w;
            }
            ++k;
        }
        compare_timings(t, "standard", j["standard"], theirs_standard, true);
        compare_timings(t, "detailed", j["detailed"], r.detailed, false);
        // A null name here matches an empty one there, as the report leaves the string empty when
        // no such line is printed.
        t.same(j["name"].is_null() ? std::string() : j["name"].get<std::string>(), r.name, "name");
        t.same(j["serial_text"].is_null() ? std::string() : j["serial_text"].get<std::string>(), r.serial_text, "serial text");
        if (r.range) {
            const auto& g = j["range"];
            // The five limits are compared as one array and count as a single field in the tally.
            t.same(std::array<unsigned, 5>{g["v_min_hz"].get<unsigned>(), g["v_max_hz"].get<unsigned>(), g["h_min_khz"].get<unsigned>(),
                                           g["h_max_khz"].get<unsigned>(), g["max_clock_mhz"].get<unsigned>()},
                   *r.range, "range");
        } else {
            t.same(j["range"].is_null(), true, "no range");
        }
        t.same(j["extensions"].get<unsigned>(), r.extensions, "extensions");
        t.same(j["checksum_ok"].get<bool>(), r.checksum_ok, "checksum");
    }
    std::cout << "[ corpus ] " << files.size() << " blocks, " << t.agreed << " of " << t.compared
              << " fields agree with edid-decode\n";
}

// Fixes the JSON as its readers see it: the keys, their order and the form of the values.
// Renaming, adding or moving a key fails here.
TEST(EdidCorpus, JsonHasTheDocumentedKeysInOrder) {
    const auto j = edid::to_json(corpus::load("sun-gdm-1.3-interlaced.bin"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "vendor", "product", "serial", "serial_text", "made", "input",
                                              "image_size_cm", "gamma", "dpms", "established", "standard", "detailed",
                                              "name", "range", "extensions", "extension_blocks", "checksum_ok",
                                              "problems"}));
    // Comparing the dumped text also catches changes that a comparison of values would miss, such
    // as 60.0 turning into 60.
    EXPECT_EQ(j["detailed"][1].dump(), R"({"w":1920,"h":1080,"hz":60.0,"pixel_clock_khz":74250,"interlaced":true})");
    EXPECT_EQ(j["range"].dump(), R"({"v_min_hz":48,"v_max_hz":160,"h_min_khz":30,"h_max_khz":107,"max_clock_mhz":230})");
    EXPECT_EQ(j["made"].dump(), R"({"week":44,"year":2001})");
    // The key is still present, with null as its value, when the block has no serial number text.
    EXPECT_TRUE(j["serial_text"].is_null());
    // A model year replaces week and year entirely, whereas an unknown week, as in the next line,
    // stays in the object as 0.
    EXPECT_EQ(edid::to_json(corpus::load("lg-flatron-1.4-model-year.bin"))["made"].dump(), R"({"model_year":2004})");
    EXPECT_EQ(edid::to_json(corpus::load("ibm-p70-1.2.bin"))["made"].dump(), R"({"week":0,"year":1999})");
}

}  // namespace
