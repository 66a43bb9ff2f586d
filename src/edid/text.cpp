#include "edid/text.h"

#include <cstdio>

#include "edid/image.h"

namespace edid {
namespace {

// snprintf stops at 199 characters plus the closing zero, so longer results are cut. The arguments
// pass through C varargs and must match the conversions in `fmt`, which is why callers widen small
// integers with `unsigned{...}`. Descriptor text is joined with + instead, so this limit does not
// touch it.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

const char* signal_level(SignalLevel l) {
    switch (l) {
        case SignalLevel::v0700_0300: return "0.700 : 0.300 : 1.000 V p-p";
        case SignalLevel::v0714_0286: return "0.714 : 0.286 : 1.000 V p-p";
        case SignalLevel::v1000_0400: return "1.000 : 0.400 : 1.400 V p-p";
        case SignalLevel::v0700_0000: return "0.700 : 0.000 : 0.700 V p-p";
    }
    return "";
}

const char* interface_name(std::uint8_t code) {
    static const char* const kNames[] = {"Digital interface is not defined", "DVI interface", "HDMI-a interface",
                                         "HDMI-b interface", "MDDI interface", "DisplayPort interface"};
    // Codes 0 to 5 index the table directly, so 2 gives "HDMI-a interface"; 6 and up take the
    // fallback instead of reading past the end.
    return code < std::size(kNames) ? kNames[code] : "Unknown interface";
}

const char* aspect_name(Aspect a) {
    switch (a) {
        case Aspect::r16_10: return "16:10";
        case Aspect::r4_3: return "4:3";
        case Aspect::r5_4: return "5:4";
        case Aspect::r16_9: return "16:9";
        case Aspect::r1_1: return "1:1";
    }
    return "";
}

// The `i` is joined to the height before padding, so 768 and 768i fill the same five columns and
// the rates stay aligned. The temporary string behind c_str() lives until the statement ends,
// after `format` has used it. A zero line rate, clock or DMT id leaves that part out.
std::string mode_line(const Mode& m) {
    std::string s = format("%5ux%-5s %3u Hz", unsigned{m.width},
                           (std::to_string(m.height) + (m.interlaced ? "i" : "")).c_str(), unsigned{m.hz});
    if (m.h_freq_hz) s += format("  %7.3f kHz", m.h_freq_hz / 1000.0);
    if (m.clock_khz) s += format("  %8.3f MHz", m.clock_khz / 1000.0);
    if (m.dmt_id) s += format("  (DMT 0x%02X)", unsigned{m.dmt_id});
    return s;
}

// Nesting is kept as leading spaces in the text itself, two per level. The level must not be
// negative, as the cast to size_t would make a huge count. `take` moves the list out, so it comes
// last.
class Writer {
public:
    void line(int level, std::string text) { lines_.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') + text); }
    std::vector<std::string> take() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

void identification(Writer& w, const Decoded& e) {
    w.line(1, format("EDID Structure Version & Revision: %u.%u", unsigned{e.version.major}, unsigned{e.version.minor}));
    w.line(1, "Vendor & Product Identification:");
    w.line(2, "Manufacturer: " + e.vendor.letters);
    w.line(2, format("Model: %u", unsigned{e.product}));
    if (e.serial) w.line(2, format("Serial Number: %u", e.serial));
    // The model-year test comes before the week is read as a week; after it, week 0 means that
    // only the year is printed.
    if (e.made.model_year()) w.line(2, format("Model year: %d", e.made.year));
    else if (e.made.week == 0) w.line(2, format("Made in: %d", e.made.year));
    else w.line(2, format("Made in: week %u of %d", unsigned{e.made.week}, e.made.year));
}

void display_parameters(Writer& w, const Decoded& e) {
    w.line(1, "Basic Display Parameters & Features:");
    // From 1.4 on, a digital input also reports depth and interface, the colour bits get a second
    // meaning, and two feature flags are worded differently.
    const bool v14 = e.version.at_least(1, 4);
    if (e.digital) {
        w.line(2, "Digital display");
        if (v14) {
            if (auto bits = e.digital_input.bits_per_colour()) w.line(2, format("Bits per primary color channel: %d", *bits));
            else w.line(2, "Color depth is undefined");
            w.line(2, interface_name(e.digital_input.interface_code));
        }
    } else {
        const AnalogInput& a = e.analog;
        w.line(2, "Analog display");
        w.line(2, std::string("Signal Level Standard: ") + signal_level(a.level));
        w.line(2, a.blank_to_black_setup ? "Blank-to-black setup/pedestal" : "Blank level equals black level");
        std::string sync;
        if (a.separate_sync) sync += " Separate";
        if (a.composite_sync) sync += " Composite";
        if (a.sync_on_green) sync += " SyncOnGreen";
        if (a.serration) sync += " Serration";
        if (!sync.empty()) w.line(2, "Sync:" + sync);
    }
    // The ratio is tried only when there is no full size. A nonzero width then means landscape and
    // zero means portrait.
    if (e.has_image_size()) w.line(2, format("Maximum image size: %u cm x %u cm", unsigned{e.width_cm}, unsigned{e.height_cm}));
    else if (auto ratio = e.aspect_ratio()) w.line(2, format("Aspect ratio: %.2f (%s)", *ratio, e.width_cm ? "landscape" : "portrait"));
    else w.line(2, "Image size is variable");
    if (e.gamma) w.line(2, format("Gamma: %.2f", *e.gamma));
    else w.line(2, "Gamma is defined in an extension block");
    std::string dpms;
    if (e.features.standby) dpms += " Standby";
    if (e.features.suspend) dpms += " Suspend";
    if (e.features.active_off) dpms += " Off";
    if (!dpms.empty()) w.line(2, "DPMS levels:" + dpms);
    // The two colour bits name a display type, except for a digital input at 1.4 or later, where
    // each bit adds an encoding. Code 2 is thus "Non-RGB color display" in the first case and adds
    // YCrCb 4:2:2 in the second.
    if (!e.digital || !v14) {
        static const char* const kTypes[] = {"Monochrome or grayscale display", "RGB color display",
                                             "Non-RGB color display", "Undefined display color type"};
        w.line(2, kTypes[e.features.colour_code & 3u]);
    } else {
        std::string formats = "Supported color formats: RGB 4:4:4";
        if (e.features.colour_code & 1u) formats += ", YCrCb 4:4:4";
        if (e.features.colour_code & 2u) formats += ", YCrCb 4:2:2";
        w.line(2, formats);
    }
    if (e.features.srgb) w.line(2, "Default (sRGB) color space is primary color space");
    if (e.features.preferred_timing)
        w.line(2, v14 ? "First detailed timing includes the native pixel format and preferred refresh rate"
                      : "First detailed timing is the preferred timing");
    if (e.features.continuous) w.line(2, v14 ? "Display is continuous frequency" : "Supports GTF timings within operating range");
}

void colour(Writer& w, const Decoded& e) {
    w.line(1, "Color Characteristics:");
    // Four decimals, cut rather than rounded, as the field's tools print them.
    auto pt = [&](const char* name, const Point& p) {
        // Integer division does the cutting: 321 gives 3210000 / 1024 = 3134, printed as 0.3134,
        // where rounding would give 0.3135. The "0." is fixed text, so coordinates must stay below
        // 1024.
        w.line(2, format("%s: 0.%04u, 0.%04u", name, p.x * 10000u / 1024u, p.y * 10000u / 1024u));
    };
    pt("Red  ", e.chroma.red);
    pt("Green", e.chroma.green);
    pt("Blue ", e.chroma.blue);
    pt("White", e.chroma.white);
}

void timings(Writer& w, const Decoded& e) {
    if (e.established.empty()) w.line(1, "Established Timings I & II: none");
    else w.line(1, "Established Timings I & II:");
    for (const Mode& m : e.established) w.line(2, mode_line(m));
    if (e.manufacturer_timings) w.line(2, format("Manufacturer's timings: 0x%02X", unsigned{e.manufacturer_timings}));
    // The heading depends on whether a slot is used, so the slots are scanned once before it is
    // written.
    bool any = false;
    for (const StandardTiming& s : e.standard) any = any || s.used;
    w.line(1, any ? "Standard Timings:" : "Standard Timings: none");
    for (const StandardTiming& s : e.standard)
        if (s.used) w.line(2, mode_line(s.mode) + "  " + aspect_name(s.aspect));
}

// The two sync bits change meaning with the kind. Bit 2 is serration for composite sync but
// vertical polarity for separate sync; bit 1 picks green or RGB for the analog kinds and
// horizontal polarity for the digital ones.
std::string sync_text(const DetailedTiming& t) {
    switch (t.sync) {
        case SyncKind::analog_composite:
        case SyncKind::bipolar_analog_composite: {
            std::string s = t.sync == SyncKind::analog_composite ? "analog composite" : "bipolar analog composite";
            if (t.sync_bit2) s += ", serrate";
            s += t.sync_bit1 ? ", sync on RGB" : ", sync on green";
            return s;
        }
        case SyncKind::digital_composite:
            return std::string("digital composite") + (t.sync_bit2 ? ", serrate" : "") + (t.sync_bit1 ? ", +hsync" : ", -hsync");
        case SyncKind::digital_separate:
            return std::string(t.sync_bit1 ? "+hsync" : "-hsync") + (t.sync_bit2 ? " +vsync" : " -vsync");
    }
    return "";
}

void detailed(Writer& w, int n, const DetailedTiming& t) {
    w.line(2, format("DTD %d: %5ux%-5s %9.6f Hz  %7.3f kHz  %10.6f MHz (%u mm x %u mm)", n, unsigned{t.h_active},
                     (std::to_string(t.frame_height()) + (t.interlaced ? "i" : "")).c_str(), t.refresh_hz(),
                     t.h_freq_hz() / 1000.0, t.pixel_clock_khz / 1000.0, unsigned{t.h_image_mm}, unsigned{t.v_image_mm}));
    // The back porch is what remains of the blanking, for example 280 - 88 - 44 = 148. It is
    // signed, so a sync pulse reaching past the blanking prints as a negative number.
    const int h_back = int{t.h_blank} - t.h_sync_offset - t.h_sync_width;
    const int v_back = int{t.v_blank} - t.v_sync_offset - t.v_sync_width;
    w.line(4, format("Hfront %4u Hsync %3u Hback %4d", unsigned{t.h_sync_offset}, unsigned{t.h_sync_width}, h_back));
    w.line(4, format("Vfront %4u Vsync %3u Vback %4d", unsigned{t.v_sync_offset}, unsigned{t.v_sync_width}, v_back));
    std::string flags = sync_text(t);
    if (t.interlaced) flags += ", interlaced";
    if (t.stereo) flags += format(", stereo 0x%02X", unsigned{t.stereo});
    if (t.h_border || t.v_border) flags += format(", borders %u/%u", unsigned{t.h_border}, unsigned{t.v_border});
    w.line(4, flags);
}

void range(Writer& w, const RangeLimits& r) {
    w.line(2, "Display Range Limits:");
    const char* kind = r.kind_code == 0 ? "GTF" : r.kind_code == 1 ? "Bare Limits" : r.kind_code == 2 ? "Secondary GTF"
                     : r.kind_code == 4 ? "CVT" : "Unknown";
    w.line(3, format("Monitor ranges (%s): %u-%u Hz V, %u-%u kHz H, max dotclock %u MHz", kind, r.v_min_hz, r.v_max_hz,
                     r.h_min_khz, r.h_max_khz, r.max_clock_mhz));
    // This part and the CVT part depend on whether the optional holds a value, not on `kind_code`.
    if (r.gtf)
        w.line(3, format("GTF secondary curve: start %u kHz, C %.1f%%, M %u%%/kHz, K %u, J %.1f%%", r.gtf->start_khz, r.gtf->c,
                         r.gtf->m, r.gtf->k, r.gtf->j));
    if (r.cvt) {
        const CvtSupport& c = *r.cvt;
        w.line(3, format("CVT version %u.%u, real max dotclock %.2f MHz", c.version >> 4u, c.version & 0x0Fu, c.max_clock_mhz));
        if (c.max_active_pixels) w.line(3, format("Max active pixels per line: %u", c.max_active_pixels));
        std::string aspects;
        static const char* const kAspects[] = {"4:3", "16:9", "16:10", "5:4", "15:9"};
        // Bit 7 stands for the first name and each lower bit for the next, so 0xA0 gives 4:3 and
        // 16:10. The loop bound and the later test of `preferred_aspect` against 5 must both
        // follow the table's length.
        for (unsigned i = 0; i < 5; ++i)
            if (c.aspects & (0x80u >> i)) aspects += std::string(" ") + kAspects[i];
        w.line(3, "Supported aspect ratios:" + aspects);
        w.line(3, std::string("Preferred aspect ratio: ") + (c.preferred_aspect < 5 ? kAspects[c.preferred_aspect] : "reserved"));
        if (c.standard_blanking) w.line(3, "Supports CVT standard blanking");
        if (c.reduced_blanking) w.line(3, "Supports CVT reduced blanking");
        if (c.preferred_hz) w.line(3, format("Preferred vertical refresh: %u Hz", unsigned{c.preferred_hz}));
    }
}

// `dtd` is owned by `describe` and raised only for timings, so their numbers have no gaps when
// other descriptors lie between; a low-clock entry is named by its slot, counted from 1. `timing`
// must be set for the first two kinds and `range` for range limits, since those cases dereference
// them directly.
void descriptor(Writer& w, std::size_t slot, int& dtd, const Descriptor& d) {
    switch (d.kind) {
        case DescriptorKind::timing: detailed(w, ++dtd, *d.timing); break;
        case DescriptorKind::low_clock:
            w.line(2, format("Descriptor %zu: pixel clock %u kHz, under 10 MHz: not a timing", slot + 1, d.timing->pixel_clock_khz));
            break;
        case DescriptorKind::empty: w.line(2, "Empty Descriptor"); break;
        case DescriptorKind::serial_text: w.line(2, "Display Product Serial Number: '" + d.text + "'"); break;
        case DescriptorKind::text: w.line(2, "Alphanumeric Data String: '" + d.text + "'"); break;
        case DescriptorKind::name: w.line(2, "Display Product Name: '" + d.text + "'"); break;
        case DescriptorKind::range: range(w, *d.range); break;
        case DescriptorKind::colour_point:
            // The stored gamma has an offset: 120 prints as (120 + 100) / 100.0 = 2.20. printf
            // rounds these coordinates, unlike those in `colour`.
            w.line(2, "Color Point Data:");
            for (const ColourPoint& p : d.colour_points)
                w.line(3, format("Index: %u White: %.4f, %.4f Gamma: %.2f", unsigned{p.index}, p.white.fx(), p.white.fy(),
                                 (p.gamma + 100) / 100.0));
            break;
        case DescriptorKind::standard_timings:
            w.line(2, "Standard Timing Identifications:");
            for (const StandardTiming& s : d.standard)
                if (s.used) w.line(3, mode_line(s.mode) + "  " + aspect_name(s.aspect));
            break;
        case DescriptorKind::colour_management: w.line(2, "Display Color Management Data"); break;
        case DescriptorKind::cvt_codes:
            w.line(2, "CVT 3 Byte Timing Codes:");
            for (const CvtCode& c : d.cvt_codes)
                w.line(3, format("%u lines, aspect code %u, rates 0x%02X", unsigned{c.lines}, unsigned{c.aspect}, unsigned{c.rates}));
            break;
        case DescriptorKind::established3:
            w.line(2, "Established timings III:");
            for (const Mode& m : d.established) w.line(3, mode_line(m));
            break;
        case DescriptorKind::dummy: w.line(2, "Dummy Descriptor"); break;
        case DescriptorKind::manufacturer: w.line(2, format("Manufacturer-Specified Display Descriptor (0x%02X)", unsigned{d.tag})); break;
        case DescriptorKind::unknown: w.line(2, format("Unknown Display Descriptor (0x%02X)", unsigned{d.tag})); break;
    }
}

}  // namespace

std::vector<std::string> describe(const Decoded& e) {
    Writer w;
    w.line(0, "Block 0, Base EDID:");
    identification(w, e);
    display_parameters(w, e);
    colour(w, e);
    timings(w, e);
    w.line(1, "Detailed Timing Descriptors:");
    int dtd = 0;
    for (std::size_t slot = 0; slot < e.descriptors.size(); ++slot) descriptor(w, slot, dtd, e.descriptors[slot]);
    if (e.extensions) w.line(1, format("Extension blocks: %u", unsigned{e.extensions}));
    w.line(0, format("Checksum: 0x%02X%s", unsigned{e.checksum}, e.checksum_ok ? "" : " (wrong)"));
    return w.take();
}

std::string describe_text(const Decoded& e, const std::vector<Problem>& problems, std::span<const Block> extensions) {
    std::string out;
    for (const std::string& l : describe(e)) out += l + "\n";
    for (std::size_t i = 0; i < extensions.size(); ++i)
        out += format("\nBlock %zu, %s: not decoded here\n", i + 1, extension_name(extensions[i]).c_str());
    if (problems.empty()) return out + "\nNo problems.\n";
    out += "\nProblems:\n";
    for (const Problem& p : problems) out += std::string("  ") + severity_name(p.severity) + ": " + p.text + "\n";
    return out;
}

// One source line can become several here, so page counts must come from this result and not from
// `describe`.
std::vector<std::string> summary(const Decoded& e, const std::vector<Problem>& problems, std::size_t width) {
    std::vector<std::string> out;
    // Wraps one line at spaces. With a width of 10, "warn  abc def" breaks at index 9 into "warn
    // abc", and "def" follows behind the six-space continuation.
    auto add = [&](const std::string& s, const std::string& continuation) {
        std::string rest = s;
        bool first = true;
        while (true) {
            std::string lead = first ? "" : continuation;
            // Room never drops below one character, so the loop still advances when the width is
            // no greater than the indent.
            const std::size_t room = width > lead.size() ? width - lead.size() : 1;
            if (rest.size() <= room) {
                out.push_back(lead + rest);
                return;
            }
            // A space at index `room` itself counts, since the text before it exactly fills the
            // line. With no space, or one only at the very start, the text is cut at `room`, which
            // avoids an empty piece.
            std::size_t cut = rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) cut = room;
            out.push_back(lead + rest.substr(0, cut));
            rest = rest.substr(cut);
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            if (rest.empty()) return;
            first = false;
        }
    };
    if (problems.empty()) add("No problems.", "");
    // Both prefixes are six characters long, like the continuation, so wrapped text lines up under
    // the message.
    for (const Problem& p : problems) add(std::string(p.severity == Severity::error ? "ERROR " : "warn  ") + p.text, "      ");
    out.emplace_back();
    for (const std::string& l : describe(e)) add(l, "      ");
    return out;
}

// Rounds up: 45 lines at 20 rows give 64 / 20 = 3. An empty list still counts as one page, and
// zero rows give none, which avoids a division by zero.
std::size_t page_count(std::size_t lines, std::size_t rows) {
    if (rows == 0) return 0;
    return lines == 0 ? 1 : (lines + rows - 1) / rows;
}

std::vector<std::string> page(const std::vector<std::string>& lines, std::size_t index, std::size_t rows) {
    if (rows == 0 || index >= page_count(lines.size(), rows)) return {};
    const std::size_t first = index * rows;
    const std::size_t last = std::min(lines.size(), first + rows);
    return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last)};
}

}  // namespace edid
