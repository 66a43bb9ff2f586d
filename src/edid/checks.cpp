#include "edid/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "edid/decode.h"
#include "edid/formula_timings.h"

namespace edid {
namespace {

constexpr int kImageSlackMm = 9;         // a DTD's size may differ from the block's by under a centimetre
constexpr unsigned kSmallestImageCm = 10;
constexpr std::uint32_t kMinClockKhz = 10000;
constexpr std::size_t kTextAt = 5;
constexpr std::size_t kTextLength = 13;

// The sRGB primaries and white point as the ten chromaticity bytes carry them.
constexpr std::array<std::uint8_t, 10> kSrgbChroma{0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};

// Cuts the text at 199 characters, as snprintf does, without failing. The arguments go through C
// varargs, so each must fit its conversion: callers widen bytes with unsigned{...} for %u and %X,
// and pass a std::size_t for %zu.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

class Checker {
public:
    Checker(BlockView b, const Decoded& e) : b_(b), e_(e) {}

    std::vector<Problem> run() {
        if (!e_.header_ok) error("No EDID header: bytes 0-7 are not 00 FF FF FF FF FF FF 00.");
        if (!e_.checksum_ok)
            error(format("Checksum is 0x%02X but should be 0x%02X.", unsigned{e_.checksum}, unsigned{checksum_for(b_)}));
        version();
        identification();
        display_parameters();
        standard_timings();
        descriptors();
        version_rules();
        against_range();
        return std::move(out_);
    }

private:
    void error(std::string text) { out_.push_back({Severity::error, std::move(text)}); }
    void warning(std::string text) { out_.push_back({Severity::warning, std::move(text)}); }

    bool v14() const { return e_.version.at_least(1, 4); }

    void version() {
        if (e_.version.major != 1)
            error(format("Version %u.%u: only EDID 1.x is this block's layout.", unsigned{e_.version.major},
                         unsigned{e_.version.minor}));
        else if (e_.version.minor > 4)
            warning(format("Version 1.%u is newer than 1.4: decoded as 1.4.", unsigned{e_.version.minor}));
    }

    void identification() {
        if (!e_.vendor.valid())
            warning("Manufacturer ID '" + e_.vendor.letters + "' is not three letters A-Z" +
                    (e_.vendor.reserved_bit ? " (and bit 15 is set)." : "."));
        const std::uint8_t week = e_.made.week;
        // The 0xFF test must come before the upper limit, or a valid 1.4 model year would be
        // reported as week 255. Week 0, meaning unspecified, passes without a warning.
        if (week == kModelYearWeek) {
            if (!v14()) warning("Week 0xFF (a model year) exists only from EDID 1.4.");
        } else if (week > 54) {
            warning(format("Week %u of manufacture is not 1-54.", unsigned{week}));
        } else if (week == 54 && !v14()) {
            warning("Week 54 of manufacture exists only from EDID 1.4.");
        }
    }

    void display_parameters() {
        if (e_.digital) {
            const DigitalInput& d = e_.digital_input;
            // The low seven bits change meaning with the version. From 1.4 they hold colour depth
            // and interface, so only reserved codes are reported. In 1.2 and 1.3 bit 0 is allowed
            // and the mask is 0x7E; before that all seven must be 0. Byte 0x81 thus passes in 1.3
            // but is reported in 1.1.
            if (v14()) {
                if (d.depth_code == 7) warning("Digital input: the colour bit depth is the reserved value 7.");
                if (d.interface_code > 5)
                    warning(format("Digital input: interface 0x%X is reserved.", unsigned{d.interface_code}));
            } else if (d.raw & (e_.version.at_least(1, 2) ? 0x7Eu : 0x7Fu)) {
                warning(format("Digital input: reserved bits set (byte 0x14 is 0x%02X).", unsigned{d.raw}));
            }
        }
        if (e_.has_image_size() && (e_.width_cm < kSmallestImageCm || e_.height_cm < kSmallestImageCm))
            warning(format("Image size %ux%u cm is smaller than 10x10 cm.", unsigned{e_.width_cm}, unsigned{e_.height_cm}));
        if (e_.features.srgb && !std::equal(kSrgbChroma.begin(), kSrgbChroma.end(), b_.begin() + kChromaAt))
            warning("sRGB is claimed, but the chromaticities are not sRGB's.");
        // From 1.4 the first slot must hold a timing whatever the feature bit says. A low_clock
        // slot is let through here because descriptors() reports it as an error of its own.
        if (e_.features.preferred_timing || v14()) {
            if (e_.descriptors[0].kind != DescriptorKind::timing && e_.descriptors[0].kind != DescriptorKind::low_clock)
                error("The first descriptor is not a detailed timing, but a preferred timing is claimed.");
        }
    }

    void standard_timings() {
        for (std::size_t i = 0; i < kStandardCount; ++i) {
            const StandardTiming& st = e_.standard[i];
            if (!st.used && !(st.b1 == 0x01 && st.b2 == 0x01))
                warning(format("Standard timing %zu: unused code %02X %02X should be 01 01.", i + 1, unsigned{st.b1},
                               unsigned{st.b2}));
        }
    }

    void text_field(const std::string& what, const std::uint8_t* x) {
        const std::uint8_t* t = x + kTextAt;
        std::size_t i = 0;
        while (i < kTextLength && t[i] >= 0x20 && t[i] <= 0x7E) ++i;
        // A text that fills all 13 bytes leaves i at 13, needs no 0x0A and is accepted; the
        // padding loop below then starts at 14 and does nothing.
        if (i < kTextLength && t[i] != 0x0A) {
            warning(what + format(": the text is not ended by 0x0A (byte %zu is 0x%02X).", kTextAt + i, unsigned{t[i]}));
            return;
        }
        if (i == 0) warning(what + ": the text is empty.");
        else if (t[i - 1] == ' ') warning(what + ": the text ends in spaces before its 0x0A.");
        for (std::size_t j = i + 1; j < kTextLength; ++j)
            if (t[j] != 0x20) {
                warning(what + format(": padding after the 0x0A is not spaces (byte %zu is 0x%02X).", kTextAt + j,
                                      unsigned{t[j]}));
                return;
            }
    }

    void timing(const std::string& what, const DetailedTiming& t) {
        if (t.h_sync_offset == 0) warning(what + ": no horizontal front porch.");
        // The blanking holds the borders on both sides besides the porches and the sync.
        if (t.h_sync_offset + t.h_sync_width + 2 * t.h_border >= t.h_blank) warning(what + ": no horizontal back porch.");
        if (t.v_sync_offset + t.v_sync_width + 2 * t.v_border >= t.v_blank) warning(what + ": no vertical back porch.");
        if (t.h_image_mm == 0 && t.v_image_mm == 0) return;
        if (!e_.has_image_size()) {
            if (!e_.aspect_ratio()) warning(what + ": it gives an image size, but the block gives none.");
            return;
        }
        const int w = e_.width_cm * 10, h = e_.height_cm * 10;
        if (t.h_image_mm > w + kImageSlackMm || t.v_image_mm > h + kImageSlackMm ||
            (t.h_image_mm < w - kImageSlackMm && t.v_image_mm < h - kImageSlackMm))
            warning(what + format(": image size %ux%u mm does not match the block's %ux%u cm.", unsigned{t.h_image_mm},
                                  unsigned{t.v_image_mm}, unsigned{e_.width_cm}, unsigned{e_.height_cm}));
    }

    void range(const std::string& what, const std::uint8_t* x, const RangeLimits& r) {
        const bool cont = e_.features.continuous;
        // Kinds 00 and 02 promise rates between the listed modes, which from 1.4 must be backed by
        // the continuous-frequency bit. Before 1.4 that feature bit had another meaning, so it is
        // not tested.
        switch (r.kind_code) {
            case 0x00:
            case 0x02:
                if (v14() && !cont) warning(what + ": a GTF range, but the block does not claim continuous frequency.");
                break;
            case 0x01:
                if (!v14()) warning(what + ": a range without GTF (limits only) exists only from EDID 1.4.");
                break;
            case 0x04:
                if (!v14()) warning(what + ": a CVT range exists only from EDID 1.4.");
                else if (!cont) warning(what + ": a CVT range, but the block does not claim continuous frequency.");
                break;
            default: warning(what + format(": range kind 0x%02X is unknown.", unsigned{r.kind_code})); break;
        }
        if (r.v_min_hz > r.v_max_hz) error(what + format(": lowest vertical rate %u Hz above the highest %u Hz.", r.v_min_hz, r.v_max_hz));
        if (r.h_min_khz > r.h_max_khz)
            error(what + format(": lowest line rate %u kHz above the highest %u kHz.", r.h_min_khz, r.h_max_khz));
        if (r.max_clock_mhz == 0 && v14()) warning(what + ": no highest pixel clock given.");
        // Which bytes carry data depends on the kind, so the padding test is left to kinds 00 and
        // 01, which hold nothing after byte 10. The bytes of an unknown kind are not judged.
        if (r.gtf) {
            if (x[11] != 0) warning(what + ": byte 11 of a GTF curve is not 00.");
            if (x[13] > 127 || x[17] > 127) warning(what + ": the GTF curve's C or J is above 127.");
        } else if (r.cvt) {
            if ((x[14] & 0x07u) || (x[15] & 0x07u) || (x[16] & 0x0Fu)) warning(what + ": CVT reserved bits are set.");
            if (r.cvt->preferred_aspect > 4) warning(what + ": the preferred CVT aspect is a reserved value.");
            if (r.cvt->preferred_hz == 0) warning(what + ": no preferred CVT refresh given.");
        } else if (r.kind_code <= 0x01) {
            bool pad_ok = x[11] == 0x0A;
            for (std::size_t i = 12; i < kDescriptorSize; ++i) pad_ok = pad_ok && x[i] == 0x20;
            if (!pad_ok) warning(what + ": bytes 11-17 are not 0A and spaces.");
        }
    }

    void descriptors() {
        // Detailed timings must come before display descriptors, so one met after this flag is set
        // is out of order. An all-zero slot sets the flag too.
        bool seen_display = false;
        for (std::size_t slot = 0; slot < kDescriptorCount; ++slot) {
            const Descriptor& d = e_.descriptors[slot];
            const std::uint8_t* x = b_.data() + descriptor_offset(slot);
            const std::string what = format("Descriptor %zu", slot + 1);
            if (d.kind == DescriptorKind::timing || d.kind == DescriptorKind::low_clock) {
                if (seen_display) warning(what + ": a detailed timing after a display descriptor.");
                if (d.kind == DescriptorKind::low_clock)
                    error(what + format(": pixel clock %u kHz is under 10 MHz: not a timing.", d.timing->pixel_clock_khz));
                else timing(what, *d.timing);
                continue;
            }
            seen_display = true;
            if (d.kind == DescriptorKind::empty) {
                warning(what + ": all zero; an unused slot is a dummy descriptor (tag 0x10).");
                continue;
            }
            if (x[2] != 0) warning(what + format(": byte 2 is 0x%02X, not 00.", unsigned{x[2]}));
            // From 1.4, byte 4 of a range descriptor holds the rate offset flags, so it may be
            // non-zero there and nowhere else.
            if (x[4] != 0 && !(v14() && d.tag == 0xFD)) warning(what + format(": byte 4 is 0x%02X, not 00.", unsigned{x[4]}));
            switch (d.kind) {
                case DescriptorKind::serial_text: text_field(what + " (serial number)", x); break;
                case DescriptorKind::text: text_field(what + " (text)", x); break;
                case DescriptorKind::name: text_field(what + " (name)", x); break;
                case DescriptorKind::range: range(what + " (range limits)", x, *d.range); break;
                case DescriptorKind::dummy:
                    if (std::any_of(x + 5, x + kDescriptorSize, [](std::uint8_t c) { return c != 0; }))
                        warning(what + ": a dummy descriptor with bytes other than 00.");
                    break;
                case DescriptorKind::standard_timings:
                    if (std::none_of(d.standard.begin(), d.standard.end(), [](const StandardTiming& s) { return s.used; }))
                        warning(what + ": a standard-timing descriptor without a timing.");
                    break;
                case DescriptorKind::cvt_codes:
                    if (x[5] != 0x01) warning(what + format(": CVT codes version %u is not 1.", unsigned{x[5]}));
                    break;
                case DescriptorKind::unknown: warning(what + format(": tag 0x%02X is unknown.", unsigned{d.tag})); break;
                default: break;
            }
            // Each slot is compared with those before it, so a pair is reported once, at the later
            // slot. Repeated dummies are normal filler and exempt from the byte comparison.
            // Timings and all-zero slots have already left through a continue. The else keeps an
            // identical second range descriptor from drawing two warnings for the same pair.
            for (std::size_t other = 0; other < slot; ++other) {
                const std::uint8_t* y = b_.data() + descriptor_offset(other);
                if (d.kind != DescriptorKind::dummy && std::equal(x, x + kDescriptorSize, y))
                    warning(what + format(": the same bytes as descriptor %zu.", other + 1));
                else if (d.kind == DescriptorKind::range && e_.descriptors[other].kind == DescriptorKind::range)
                    warning(what + format(": a second range-limits descriptor (the first is descriptor %zu).", other + 1));
            }
        }
    }

    void version_rules() {
        if (e_.version.major != 1 || !e_.version.at_least(1, 3)) return;
        if (!v14() && !e_.features.preferred_timing) warning("EDID 1.3 requires the first detailed timing to be the preferred timing.");
        if (!e_.name()) warning("No product name descriptor (0xFC): required from EDID 1.3.");
        // Revision 3 needs range limits in any case; later ones need them only when continuous
        // frequency is claimed.
        if ((e_.version.minor == 3 || e_.features.continuous) && e_.range() == nullptr)
            warning(e_.version.minor == 3 ? "No range-limits descriptor (0xFD): required in EDID 1.3."
                                          : "Continuous frequency is claimed, but there is no range-limits descriptor.");
    }

    // How far a value lies outside [lo, hi]; 0 inside.
    static double excess(double value, double lo, double hi) { return value < lo ? lo - value : value > hi ? value - hi : 0.0; }

    // A limit passed by less than the range's own step (1 Hz, 1 kHz, 10 MHz) is most likely
    // the range rounded to its step; from EDID 1.4 a listed timing may lie outside the range.
    void beyond(double by, double step, const std::string& text) {
        if (by <= 0) return;
        if (by < step) warning(text + " (may be rounding).");
        else if (v14()) warning(text + " (EDID 1.4 lets a listed timing pass the range).");
        else error(text + ".");
    }

    // A mode known by its nominal rate (a DMT or established mode: 72 for 72.8 Hz) may lie up
    // to a hertz off it, so its rate is given that much more room before it is an error.
    void mode_in_range(const std::string& what, double v_hz, double h_hz, double clock_khz, const RangeLimits& r,
                       bool nominal_rate = false) {
        constexpr double kHzStep = 1.0, kKhzStep = 1.0, kMhzStep = 10.0, kNominalSlackHz = 1.0;
        beyond(excess(v_hz, r.v_min_hz, r.v_max_hz), kHzStep + (nominal_rate ? kNominalSlackHz : 0.0),
               what + format(": vertical %.2f Hz is outside the range's %u-%u Hz", v_hz, r.v_min_hz, r.v_max_hz));
        if (h_hz > 0)
            beyond(excess(h_hz / 1000.0, r.h_min_khz, r.h_max_khz), kKhzStep,
                   what + format(": line rate %.3f kHz is outside the range's %u-%u kHz", h_hz / 1000.0, r.h_min_khz,
                                 r.h_max_khz));
        if (clock_khz > 0 && r.max_clock_mhz > 0)
            beyond(clock_khz / 1000.0 - r.max_clock_mhz, kMhzStep,
                   what + format(": pixel clock %.2f MHz is above the range's %u MHz", clock_khz / 1000.0, r.max_clock_mhz));
    }

    static std::string mode_name(const Mode& m) {
        return format("%ux%u%s at %u Hz", unsigned{m.width}, unsigned{m.height}, m.interlaced ? "i" : "", unsigned{m.hz});
    }

    static CvtAspect cvt_aspect(Aspect a) {
        switch (a) {
            case Aspect::r4_3: return CvtAspect::r4_3;
            case Aspect::r16_9: return CvtAspect::r16_9;
            case Aspect::r16_10: return CvtAspect::r16_10;
            case Aspect::r5_4: return CvtAspect::r5_4;
            case Aspect::r1_1: break;
        }
        return CvtAspect::other;
    }

    // A standard timing judged as a PC drives it: the DMT mode it names, else the formula
    // the block's version prescribes (CVT for a 1.4 block with a CVT range, else GTF).
    void standard_in_range(const std::string& what, const StandardTiming& st, const RangeLimits& r) {
        const Mode& m = st.mode;
        if (m.clock_khz != 0) {
            mode_in_range(what + " (" + mode_name(m) + ")", m.hz, m.h_freq_hz, m.clock_khz, r, true);
            return;
        }
        const bool cvt = v14() && r.kind_code == static_cast<std::uint8_t>(RangeKind::cvt);
        const FormulaTiming t = cvt ? cvt_timing(m.width, m.height, m.hz, cvt_aspect(st.aspect))
                                    : gtf_timing(m.width, m.height, m.hz);
        mode_in_range(what + " (" + mode_name(m) + (cvt ? ", CVT" : ", GTF") + ")", t.refresh_hz, t.h_freq_hz, t.clock_khz, r);
    }

    void against_range() {
        const RangeLimits* r = e_.range();
        if (r == nullptr) return;
        for (std::size_t slot = 0; slot < kDescriptorCount; ++slot) {
            const Descriptor& d = e_.descriptors[slot];
            if (d.kind == DescriptorKind::timing) {
                const DetailedTiming& t = *d.timing;
                mode_in_range(format("Detailed timing %ux%u%s in descriptor %zu", unsigned{t.h_active},
                                     unsigned{t.frame_height()}, t.interlaced ? "i" : "", slot + 1),
                              t.refresh_hz(), t.h_freq_hz(), t.pixel_clock_khz, *r);
            } else if (d.kind == DescriptorKind::standard_timings) {
                for (std::size_t i = 0; i < d.standard.size(); ++i)
                    if (d.standard[i].used)
                        standard_in_range(format("Descriptor %zu standard timing %zu", slot + 1, i + 1), d.standard[i], *r);
            } else if (d.kind == DescriptorKind::established3) {
                for (const Mode& m : d.established)
                    mode_in_range(format("Descriptor %zu established timing ", slot + 1) + mode_name(m), m.hz, m.h_freq_hz,
                                  m.clock_khz, *r, true);
            }
        }
        for (const Mode& m : e_.established)
            mode_in_range("Established timing " + mode_name(m), m.hz, m.h_freq_hz, m.clock_khz, *r, true);
        for (std::size_t i = 0; i < kStandardCount; ++i)
            if (e_.standard[i].used) standard_in_range(format("Standard timing %zu", i + 1), e_.standard[i], *r);
    }

    BlockView b_;
    const Decoded& e_;
    std::vector<Problem> out_;
};

}  // namespace

std::vector<Problem> check(BlockView block, const Decoded& decoded) { return Checker(block, decoded).run(); }

// The temporary Decoded lives until the end of this full expression, long enough for the Checker
// that refers to it; the returned problems own their text.
std::vector<Problem> check(BlockView block) { return check(block, decode(block)); }

bool has_error(const std::vector<Problem>& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::error; });
}

const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

}  // namespace edid
