#pragma once
// The base block decoded into plain records: every field as a number or a text, nothing judged.
// The checks judge these records (and the bytes) afterwards.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edid {

struct Version {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    bool at_least(std::uint8_t maj, std::uint8_t min) const {
        return major > maj || (major == maj && minor >= min);
    }
};

struct Vendor {
    std::array<std::uint8_t, 3> codes{};  // the three 5-bit letters, 1 = 'A'
    std::string letters;                  // 0x40 + code each, so a bad code shows as '@' or '['..'_'
    bool reserved_bit = false;            // bit 15 of the field, always 0 in a valid block
    bool valid() const;
};

struct Made {
    std::uint8_t week = 0;  // 0 unknown, 1-54 a week, 0xFF: the year is a model year
    int year = 0;
    bool model_year() const { return week == 0xFF; }
};

enum class SignalLevel : std::uint8_t { v0700_0300, v0714_0286, v1000_0400, v0700_0000 };

struct AnalogInput {
    SignalLevel level = SignalLevel::v0700_0300;
    bool blank_to_black_setup = false;
    bool separate_sync = false;
    bool composite_sync = false;
    bool sync_on_green = false;
    bool serration = false;
};

struct DigitalInput {
    std::uint8_t depth_code = 0;      // bits 6-4: 0 undefined, 1-6 = 6, 8, 10, 12, 14, 16 bits, 7 reserved
    std::uint8_t interface_code = 0;  // bits 3-0: 0 undefined, 1 DVI, 2 HDMI-a, 3 HDMI-b, 4 MDDI, 5 DisplayPort
    std::uint8_t raw = 0;
    std::optional<int> bits_per_colour() const;
};

struct Features {
    bool standby = false;
    bool suspend = false;
    bool active_off = false;
    std::uint8_t colour_code = 0;  // bits 4-3: analog colour type, or (1.4 digital) encodings
    bool srgb = false;
    bool preferred_timing = false;  // before 1.4 "the first DTD is preferred"; 1.4: native format
    bool continuous = false;        // before 1.4 "GTF supported"; 1.4: continuous frequency
};

struct Point {
    std::uint16_t x = 0;  // 10-bit fractions of 1024
    std::uint16_t y = 0;
    double fx() const { return x / 1024.0; }
    double fy() const { return y / 1024.0; }
};

struct Chromaticity {
    Point red, green, blue, white;
};

enum class Aspect : std::uint8_t { r16_10, r4_3, r5_4, r16_9, r1_1 };

struct Mode {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t hz = 0;           // nominal refresh
    bool interlaced = false;
    std::uint32_t h_freq_hz = 0;    // line rate where known (a DMT or established mode), else 0
    std::uint32_t clock_khz = 0;    // clock where known, else 0
    std::uint8_t dmt_id = 0;
};

struct StandardTiming {
    std::uint8_t b1 = 0x01;
    std::uint8_t b2 = 0x01;
    bool used = false;      // first byte other than 00 and 01
    Aspect aspect = Aspect::r16_10;
    Mode mode;
};

enum class SyncKind : std::uint8_t { analog_composite, bipolar_analog_composite, digital_composite, digital_separate };

struct DetailedTiming {
    std::uint32_t pixel_clock_khz = 0;
    std::uint16_t h_active = 0, h_blank = 0, h_sync_offset = 0, h_sync_width = 0;
    std::uint16_t v_active = 0, v_blank = 0, v_sync_offset = 0, v_sync_width = 0;  // per field
    std::uint16_t h_image_mm = 0, v_image_mm = 0;
    std::uint8_t h_border = 0, v_border = 0;
    bool interlaced = false;
    std::uint8_t stereo = 0;  // bits 6-5 and 0 of the flags byte, 0 none
    SyncKind sync = SyncKind::digital_separate;
    bool sync_bit2 = false;  // vsync polarity (separate), serration (composite)
    bool sync_bit1 = false;  // hsync polarity (digital), sync on all three lines (analog)

    std::uint16_t frame_height() const { return static_cast<std::uint16_t>(interlaced ? v_active * 2 : v_active); }
    std::uint32_t h_total() const { return std::uint32_t{h_active} + h_blank; }
    double h_freq_hz() const;
    double refresh_hz() const;  // frames per second, or fields per second when interlaced
};

enum class RangeKind : std::uint8_t { default_gtf = 0, bare = 1, secondary_gtf = 2, cvt = 4 };

struct GtfCurve {
    unsigned start_khz = 0;
    double c = 0;
    unsigned m = 0;
    unsigned k = 0;
    double j = 0;
};

struct CvtSupport {
    std::uint8_t version = 0;            // high nibble major, low nibble minor
    double max_clock_mhz = 0;            // the range's clock less the finer correction
    unsigned max_active_pixels = 0;      // 0: no limit given
    std::uint8_t aspects = 0;            // bits 7-3: 4:3, 16:9, 16:10, 5:4, 15:9
    std::uint8_t preferred_aspect = 0;   // 0 4:3, 1 16:9, 2 16:10, 3 5:4, 4 15:9
    bool standard_blanking = false;
    bool reduced_blanking = false;
    std::uint8_t scaling = 0;            // bits 7-4: h shrink, h stretch, v shrink, v stretch
    std::uint8_t preferred_hz = 0;
};

struct RangeLimits {
    unsigned v_min_hz = 0, v_max_hz = 0, h_min_khz = 0, h_max_khz = 0;  // offsets applied
    unsigned max_clock_mhz = 0;
    std::uint8_t kind_code = 0;
    std::optional<GtfCurve> gtf;
    std::optional<CvtSupport> cvt;
};

enum class DescriptorKind : std::uint8_t {
    timing,            // a detailed timing, clock at least 10 MHz
    low_clock,         // first two bytes not 0 but the clock is under 10 MHz: not a timing
    empty,             // all 18 bytes 0
    serial_text,       // 0xFF
    text,              // 0xFE
    range,             // 0xFD
    name,              // 0xFC
    colour_point,      // 0xFB
    standard_timings,  // 0xFA
    colour_management, // 0xF9
    cvt_codes,         // 0xF8
    established3,      // 0xF7
    dummy,             // 0x10
    manufacturer,      // 0x00-0x0F
    unknown,           // any other tag
};

struct ColourPoint {
    std::uint8_t index = 0;
    Point white;
    std::uint8_t gamma = 0;
};

struct CvtCode {
    std::uint16_t lines = 0;
    std::uint8_t aspect = 0;      // 0 4:3, 1 16:9, 2 16:10, 3 15:9
    std::uint8_t preferred = 0;   // bits 6-5 of the rate byte
    std::uint8_t rates = 0;       // bits 4-0: 50, 60, 75, 85, 60 reduced blanking
};

struct Descriptor {
    DescriptorKind kind = DescriptorKind::empty;
    std::uint8_t tag = 0;
    std::optional<DetailedTiming> timing;
    std::string text;          // the text of 0xFF, 0xFE and 0xFC descriptors as read (see text_of)
    std::optional<RangeLimits> range;
    std::vector<StandardTiming> standard;  // 0xFA
    std::vector<Mode> established;         // 0xF7
    std::vector<ColourPoint> colour_points;
    std::vector<CvtCode> cvt_codes;
};

struct Decoded {
    bool header_ok = false;
    Vendor vendor;
    std::uint16_t product = 0;
    std::uint32_t serial = 0;
    Made made;
    Version version;
    bool digital = false;
    AnalogInput analog;
    DigitalInput digital_input;
    std::uint8_t width_cm = 0;
    std::uint8_t height_cm = 0;
    std::optional<double> gamma;  // nullopt: 0xFF, given elsewhere
    Features features;
    Chromaticity chroma;
    std::vector<Mode> established;  // the set bits of 0x23-0x25, in bit order
    std::uint8_t manufacturer_timings = 0;  // bits 6-0 of 0x25
    std::array<StandardTiming, 8> standard{};
    std::array<Descriptor, 4> descriptors{};
    std::uint8_t extensions = 0;
    std::uint8_t checksum = 0;
    bool checksum_ok = false;

    bool has_image_size() const { return width_cm != 0 && height_cm != 0; }
    // 1.4: one of the two bytes zero gives the aspect ratio (landscape or portrait).
    std::optional<double> aspect_ratio() const;
    std::vector<const DetailedTiming*> detailed() const;
    std::optional<std::string> name() const;
    std::optional<std::string> serial_text() const;
    const RangeLimits* range() const;
};

}  // namespace edid
