/*
 * Unpacks a base block into a Decoded without refusing anything: a bad header, a wrong checksum or
 * an odd value is recorded as found, and judging it is left to the checks. decode() reads the
 * version early because it changes how standard timings and range limits are understood. Each
 * descriptor is sorted by its first two bytes and then by its tag, which decides the members that
 * get filled in. The Decoded methods later search those descriptors for names, timings and limits.
 */
#include "edid/decode.h"

#include <algorithm>
#include <cmath>

#include "edid/timing_tables.h"

namespace edid {
namespace {

constexpr std::uint8_t kTagSerial = 0xFF, kTagText = 0xFE, kTagRange = 0xFD, kTagName = 0xFC,
                       kTagColourPoint = 0xFB, kTagStandard = 0xFA, kTagColourManagement = 0xF9,
                       kTagCvt = 0xF8, kTagEstablished3 = 0xF7, kTagDummy = 0x10;
constexpr std::uint32_t kMinClockKhz = 10000;
constexpr std::size_t kTextAt = 5;
constexpr std::size_t kTextLength = 13;

std::uint16_t le16(BlockView b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The ID is big-endian, unlike product and serial: three five-bit codes below bit 15, where 1 is
// A. 0x0443 splits into 1, 2, 3 and reads ABC. Codes 0 and 27-31 still give a character, such as
// '@' for 0, and valid() rejects them.
Vendor vendor_of(BlockView b) {
    const unsigned v = (unsigned{b[kVendorAt]} << 8) | b[kVendorAt + 1];
    Vendor out;
    out.reserved_bit = (v & 0x8000u) != 0;
    for (std::size_t i = 0; i < 3; ++i) {
        out.codes[i] = static_cast<std::uint8_t>((v >> (10 - 5 * i)) & 0x1Fu);
        out.letters.push_back(static_cast<char>(0x40 + out.codes[i]));
    }
    return out;
}

Point point(std::uint8_t high, std::uint8_t low_bits) {
    return Point{static_cast<std::uint16_t>((unsigned{high} << 2) | (low_bits & 3u)), 0};
}

Chromaticity chroma_of(BlockView b) {
    const std::uint8_t lo1 = b[kChromaAt], lo2 = b[kChromaAt + 1];
    // Each coordinate has its top eight bits in its own byte and its low two in a shared one;
    // shift points at y's pair, and x's lies just above it. With 0xA3 and a shared byte of 0xEE,
    // red x is 0xA3 * 4 + 3 = 655, about 0.640 when divided by 1024.
    auto pt = [&](std::size_t at, std::uint8_t lo, unsigned shift) {
        Point p;
        p.x = point(b[at], static_cast<std::uint8_t>(lo >> (shift + 2))).x;
        p.y = point(b[at + 1], static_cast<std::uint8_t>(lo >> shift)).x;
        return p;
    };
    return Chromaticity{pt(0x1B, lo1, 4), pt(0x1D, lo1, 0), pt(0x1F, lo2, 4), pt(0x21, lo2, 0)};
}

Mode mode_of(const KnownMode& k) {
    return Mode{k.width, k.height, k.nominal_hz, k.interlaced, k.h_freq_hz, k.clock_khz, k.dmt_id};
}

}  // namespace

StandardTiming standard_timing(std::uint8_t b1, std::uint8_t b2, Version version) {
    StandardTiming st;
    st.b1 = b1;
    st.b2 = b2;
    st.used = b1 > 0x01;
    if (!st.used) return st;
    const unsigned code = (b2 >> 6) & 3u;
    // Code 0 changed from 1:1 to 16:10 in EDID 1.3. The cast for the other codes needs Aspect's
    // values for 4:3, 5:4 and 16:9 to stay 1, 2 and 3.
    st.aspect = code == 0 ? (version.at_least(1, 3) ? Aspect::r16_10 : Aspect::r1_1) : static_cast<Aspect>(code);
    // D1 C0 gives (209 + 31) * 8 = 1920 pixels; its top bits, code 3, give 1080 lines, and its low
    // six bits, 0, give 60 Hz. A table match below replaces the whole computed mode.
    const unsigned w = (unsigned{b1} + 31) * 8;
    unsigned h = w;
    switch (st.aspect) {
        case Aspect::r16_10: h = w * 10 / 16; break;
        case Aspect::r4_3: h = w * 3 / 4; break;
        case Aspect::r5_4: h = w * 4 / 5; break;
        case Aspect::r16_9: h = w * 9 / 16; break;
        case Aspect::r1_1: break;
    }
    st.mode.width = static_cast<std::uint16_t>(w);
    st.mode.height = static_cast<std::uint16_t>(h);
    st.mode.hz = static_cast<std::uint16_t>(60 + (b2 & 0x3Fu));
    // Before 1.3 an aspect code of 00 means 1:1, which no DMT mode is.
    if (st.aspect != Aspect::r1_1)
        if (auto k = dmt_for_standard_code(b1, b2)) st.mode = mode_of(*k);
    return st;
}

// Ends at the first byte outside printable ASCII, normally the 0x0A, or after 13 characters.
// Trailing spaces are dropped, so a field of spaces gives an empty string.
std::string text_of(std::span<const std::uint8_t, 13> field) {
    std::string s;
    for (std::uint8_t c : field) {
        if (c < 0x20 || c > 0x7E) break;
        s.push_back(static_cast<char>(c));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

double DetailedTiming::h_freq_hz() const {
    const std::uint32_t total = h_total();
    return total == 0 ? 0.0 : pixel_clock_khz * 1000.0 / total;
}

double DetailedTiming::refresh_hz() const {
    // An interlaced timing stores lines per field, and the two fields share one odd line, so half
    // a line is added: 540 + 22 gives 562.5, and a line rate of 33750 Hz then gives 60 fields a
    // second.
    const double lines = interlaced ? (2.0 * (v_active + v_blank) + 1.0) / 2.0 : static_cast<double>(v_active) + v_blank;
    return lines == 0 ? 0.0 : h_freq_hz() / lines;
}

std::optional<int> DigitalInput::bits_per_colour() const {
    if (depth_code == 0 || depth_code == 7) return std::nullopt;
    return 4 + 2 * depth_code;
}

bool Vendor::valid() const {
    return !reserved_bit && std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c >= 1 && c <= 26; });
}

// When just one size byte is set, 1.4 reads it as a ratio of width to height. A width byte of 79
// gives 1.78, landscape; the same value in the height byte gives 100 / 178, about 0.56, portrait.
// Both at zero leave the ratio unknown.
std::optional<double> Decoded::aspect_ratio() const {
    if (!version.at_least(1, 4) || has_image_size()) return std::nullopt;
    if (width_cm != 0) return (width_cm + 99) / 100.0;
    if (height_cm != 0) return 100.0 / (height_cm + 99);
    return std::nullopt;
}

// The pointers lead into this object's descriptors, so they last no longer than it does. low_clock
// slots are left out although they also carry a timing.
std::vector<const DetailedTiming*> Decoded::detailed() const {
    std::vector<const DetailedTiming*> out;
    for (const Descriptor& d : descriptors)
        if (d.kind == DescriptorKind::timing) out.push_back(&*d.timing);
    return out;
}

namespace {

std::optional<std::string> joined_text(const std::array<Descriptor, 4>& ds, DescriptorKind kind) {
    std::string all;
    for (const Descriptor& d : ds)
        if (d.kind == kind) all += d.text;
    if (all.empty()) return std::nullopt;
    return all;
}

// Sizes are split between a byte of low bits and a shared byte of high bits: 0x80 in byte 2 with
// 0x70 in byte 4 gives 0x780, an active width of 1920. The vertical sync values have six bits and
// stop at 63. The caller must supply 18 readable bytes.
DetailedTiming detailed_of(const std::uint8_t* x) {
    DetailedTiming t;
    t.pixel_clock_khz = (unsigned{x[0]} | (unsigned{x[1]} << 8)) * 10u;
    auto u16 = [](unsigned v) { return static_cast<std::uint16_t>(v); };
    t.h_active = u16(x[2] | ((x[4] & 0xF0u) << 4));
    t.h_blank = u16(x[3] | ((x[4] & 0x0Fu) << 8));
    t.v_active = u16(x[5] | ((x[7] & 0xF0u) << 4));
    t.v_blank = u16(x[6] | ((x[7] & 0x0Fu) << 8));
    t.h_sync_offset = u16(x[8] | ((x[11] & 0xC0u) << 2));
    t.h_sync_width = u16(x[9] | ((x[11] & 0x30u) << 4));
    t.v_sync_offset = u16((x[10] >> 4) | ((x[11] & 0x0Cu) << 2));
    t.v_sync_width = u16((x[10] & 0x0Fu) | ((x[11] & 0x03u) << 4));
    t.h_image_mm = u16(x[12] | ((x[14] & 0xF0u) << 4));
    t.v_image_mm = u16(x[13] | ((x[14] & 0x0Fu) << 8));
    t.h_border = x[15];
    t.v_border = x[16];
    const std::uint8_t f = x[17];
    t.interlaced = (f & 0x80u) != 0;
    t.stereo = static_cast<std::uint8_t>(f & 0x61u);
    if ((t.stereo & 0x60u) == 0) t.stereo = 0;  // bit 0 alone is no stereo
    t.sync = static_cast<SyncKind>((f >> 3) & 3u);
    t.sync_bit2 = (f & 0x04u) != 0;
    t.sync_bit1 = (f & 0x02u) != 0;
    return t;
}

RangeLimits range_of(const std::uint8_t* x, Version version) {
    RangeLimits r;
    unsigned v_min_off = 0, v_max_off = 0, h_min_off = 0, h_max_off = 0;
    // From 1.4, byte 4 can add 255 to rates too large for a byte. A minimum is raised only
    // together with its maximum, as both bits of the pair must be set. Flag 0x08 with byte 8 at 45
    // gives 300 kHz.
    if (version.at_least(1, 4)) {
        if (x[4] & 0x02u) v_max_off = 255;
        if ((x[4] & 0x03u) == 0x03u) v_min_off = 255;
        if (x[4] & 0x08u) h_max_off = 255;
        if ((x[4] & 0x0Cu) == 0x0Cu) h_min_off = 255;
    }
    r.v_min_hz = x[5] + v_min_off;
    r.v_max_hz = x[6] + v_max_off;
    r.h_min_khz = x[7] + h_min_off;
    r.h_max_khz = x[8] + h_max_off;
    r.max_clock_mhz = x[9] * 10u;
    r.kind_code = x[10];
    if (x[10] == static_cast<std::uint8_t>(RangeKind::secondary_gtf)) {
        r.gtf = GtfCurve{x[12] * 2u, x[13] / 2.0, unsigned{x[14]} | (unsigned{x[15]} << 8), x[16], x[17] / 2.0};
    } else if (x[10] == static_cast<std::uint8_t>(RangeKind::cvt)) {
        CvtSupport c;
        c.version = x[11];
        // Byte 9 counts in steps of 10 MHz, and these six bits take quarter megahertz off it: 170
        // MHz with a value of 6 gives 168.5.
        c.max_clock_mhz = r.max_clock_mhz - ((x[12] >> 2) * 0.25);
        c.max_active_pixels = (((x[12] & 0x03u) << 8) | x[13]) * 8u;
        c.aspects = static_cast<std::uint8_t>(x[14] & 0xF8u);
        c.preferred_aspect = static_cast<std::uint8_t>(x[15] >> 5);
        c.reduced_blanking = (x[15] & 0x10u) != 0;
        c.standard_blanking = (x[15] & 0x08u) != 0;
        c.scaling = static_cast<std::uint8_t>(x[16] & 0xF0u);
        c.preferred_hz = x[17];
        r.cvt = c;
    }
    return r;
}

Descriptor descriptor_of(BlockView b, std::size_t slot, Version version) {
    const std::uint8_t* x = b.data() + descriptor_offset(slot);
    Descriptor d;
    // These two bytes are a timing's pixel clock, so a non-zero value marks a timing; display
    // descriptors have both at 0. The all-zero test further down must stay ahead of the switch,
    // where tag 0 would pass as a manufacturer descriptor.
    if (x[0] != 0 || x[1] != 0) {
        d.timing = detailed_of(x);
        d.kind = d.timing->pixel_clock_khz >= kMinClockKhz ? DescriptorKind::timing : DescriptorKind::low_clock;
        return d;
    }
    d.tag = x[3];
    if (std::all_of(x, x + kDescriptorSize, [](std::uint8_t c) { return c == 0; })) {
        d.kind = DescriptorKind::empty;
        return d;
    }
    const std::span<const std::uint8_t, kTextLength> text{x + kTextAt, kTextLength};
    switch (d.tag) {
        case kTagSerial: d.kind = DescriptorKind::serial_text; d.text = text_of(text); break;
        case kTagText: d.kind = DescriptorKind::text; d.text = text_of(text); break;
        case kTagName: d.kind = DescriptorKind::name; d.text = text_of(text); break;
        case kTagRange: d.kind = DescriptorKind::range; d.range = range_of(x, version); break;
        case kTagColourPoint:
            d.kind = DescriptorKind::colour_point;
            for (std::size_t at : {std::size_t{5}, std::size_t{10}}) {
                if (x[at] == 0) break;
                ColourPoint p;
                p.index = x[at];
                p.white.x = static_cast<std::uint16_t>((x[at + 2] << 2) | ((x[at + 1] >> 2) & 3u));
                p.white.y = static_cast<std::uint16_t>((x[at + 3] << 2) | (x[at + 1] & 3u));
                p.gamma = x[at + 4];
                d.colour_points.push_back(p);
            }
            break;
        case kTagStandard:
            d.kind = DescriptorKind::standard_timings;
            for (std::size_t i = 0; i < 6; ++i) d.standard.push_back(standard_timing(x[5 + 2 * i], x[6 + 2 * i], version));
            break;
        case kTagColourManagement: d.kind = DescriptorKind::colour_management; break;
        case kTagCvt:
            d.kind = DescriptorKind::cvt_codes;
            for (std::size_t i = 0; i < 4; ++i) {
                const std::uint8_t* c = x + 6 + 3 * i;
                if (i > 0 && c[0] == 0 && c[1] == 0 && c[2] == 0) continue;
                CvtCode code;
                // The twelve-bit field holds half the line count less one: 0x1B with a high nibble
                // of 2 is 539, giving 1080.
                code.lines = static_cast<std::uint16_t>(((c[0] | ((c[1] & 0xF0u) << 4)) + 1u) * 2u);
                code.aspect = static_cast<std::uint8_t>((c[1] >> 2) & 3u);
                code.preferred = static_cast<std::uint8_t>((c[2] >> 5) & 3u);
                code.rates = static_cast<std::uint8_t>(c[2] & 0x1Fu);
                d.cvt_codes.push_back(code);
            }
            break;
        case kTagEstablished3: {
            d.kind = DescriptorKind::established3;
            const auto modes = established3_modes();
            // Bits are read from the top down: entry 0 is bit 7 of byte 6, entry 8 is bit 7 of
            // byte 7. The table's order must match.
            for (std::size_t i = 0; i < modes.size(); ++i)
                if (x[6 + i / 8] & (0x80u >> (i % 8))) d.established.push_back(mode_of(modes[i]));
            break;
        }
        case kTagDummy: d.kind = DescriptorKind::dummy; break;
        default: d.kind = d.tag <= 0x0F ? DescriptorKind::manufacturer : DescriptorKind::unknown; break;
    }
    return d;
}

}  // namespace

std::optional<std::string> Decoded::name() const { return joined_text(descriptors, DescriptorKind::name); }
std::optional<std::string> Decoded::serial_text() const { return joined_text(descriptors, DescriptorKind::serial_text); }

// Later range descriptors are ignored. The pointer is null without one and lasts only as long as
// this object.
const RangeLimits* Decoded::range() const {
    for (const Descriptor& d : descriptors)
        if (d.kind == DescriptorKind::range) return &*d.range;
    return nullptr;
}

Decoded decode(BlockView b) {
    Decoded e;
    e.header_ok = header_ok(b);
    e.vendor = vendor_of(b);
    e.product = le16(b, kProductAt);
    e.serial = std::uint32_t{b[kSerialAt]} | (std::uint32_t{b[kSerialAt + 1]} << 8) |
               (std::uint32_t{b[kSerialAt + 2]} << 16) | (std::uint32_t{b[kSerialAt + 3]} << 24);
    e.made = Made{b[kWeekAt], kYearBase + b[kYearAt]};
    e.version = Version{b[kVersionAt], b[kRevisionAt]};

    const std::uint8_t in = b[kInputAt];
    e.digital = (in & 0x80u) != 0;
    // Only the half that matches the input type is filled; the other keeps its defaults, so
    // readers must test digital first.
    if (e.digital) {
        e.digital_input = DigitalInput{static_cast<std::uint8_t>((in >> 4) & 7u), static_cast<std::uint8_t>(in & 0x0Fu), in};
    } else {
        e.analog.level = static_cast<SignalLevel>((in >> 5) & 3u);
        e.analog.blank_to_black_setup = (in & 0x10u) != 0;
        e.analog.separate_sync = (in & 0x08u) != 0;
        e.analog.composite_sync = (in & 0x04u) != 0;
        e.analog.sync_on_green = (in & 0x02u) != 0;
        e.analog.serration = (in & 0x01u) != 0;
    }
    e.width_cm = b[kWidthAt];
    e.height_cm = b[kHeightAt];
    // 0xFF means no gamma is given here, so the member stays unset; a byte of 120 gives 2.2.
    if (b[kGammaAt] != 0xFF) e.gamma = (b[kGammaAt] + 100) / 100.0;

    const std::uint8_t f = b[kFeaturesAt];
    e.features = Features{(f & 0x80u) != 0, (f & 0x40u) != 0, (f & 0x20u) != 0,
                          static_cast<std::uint8_t>((f >> 3) & 3u), (f & 0x04u) != 0, (f & 0x02u) != 0, (f & 0x01u) != 0};
    e.chroma = chroma_of(b);

    const auto est = established_modes();
    for (std::size_t i = 0; i < est.size(); ++i)
        if (b[kEstablishedAt + i / 8] & (0x80u >> (i % 8))) e.established.push_back(mode_of(est[i]));
    e.manufacturer_timings = static_cast<std::uint8_t>(b[kManufacturerTimingsAt] & 0x7Fu);

    for (std::size_t i = 0; i < kStandardCount; ++i)
        e.standard[i] = standard_timing(b[kStandardAt + 2 * i], b[kStandardAt + 2 * i + 1], e.version);
    for (std::size_t i = 0; i < kDescriptorCount; ++i) e.descriptors[i] = descriptor_of(b, i, e.version);

    e.extensions = b[kExtensionsAt];
    e.checksum = b[kChecksumAt];
    e.checksum_ok = checksum_ok(b);
    return e;
}

}  // namespace edid
