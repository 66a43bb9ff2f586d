/*
 * Maps a byte offset in the EDID block to the name and inclusive span of the field it lies in.
 * field_at tries the fixed table first, then works out standard timings by arithmetic, and leaves
 * what remains to descriptor_field. Just that last step reads the block's contents, because the
 * same descriptor byte means different things in a detailed timing, a text or a range descriptor.
 */
#include "edid/field_map.h"

#include <array>
#include <cstdio>

namespace edid {
namespace {

// Both ends are inclusive, so a one-byte field has first equal to last.
struct Span {
    std::size_t first, last;
    const char* name;
};

// The fixed fields before the descriptors, and after them.
constexpr std::array kFixed = std::to_array<Span>({
    {0x00, 0x07, "Header"},
    {0x08, 0x09, "Manufacturer ID"},
    {0x0A, 0x0B, "Product code"},
    {0x0C, 0x0F, "Serial number (32-bit)"},
    {0x10, 0x10, "Week of manufacture"},
    {0x11, 0x11, "Year of manufacture"},
    {0x12, 0x12, "EDID version"},
    {0x13, 0x13, "EDID revision"},
    {0x14, 0x14, "Video input definition"},
    {0x15, 0x15, "Horizontal image size (cm)"},
    {0x16, 0x16, "Vertical image size (cm)"},
    {0x17, 0x17, "Gamma"},
    {0x18, 0x18, "Features: DPMS, colour, preferred"},
    {0x19, 0x19, "Red/green chromaticity low bits"},
    {0x1A, 0x1A, "Blue/white chromaticity low bits"},
    {0x1B, 0x1B, "Red x"},
    {0x1C, 0x1C, "Red y"},
    {0x1D, 0x1D, "Green x"},
    {0x1E, 0x1E, "Green y"},
    {0x1F, 0x1F, "Blue x"},
    {0x20, 0x20, "Blue y"},
    {0x21, 0x21, "White x"},
    {0x22, 0x22, "White y"},
    {0x23, 0x23, "Established timings I"},
    {0x24, 0x24, "Established timings II"},
    {0x25, 0x25, "Established/manufacturer's timings"},
    {0x7E, 0x7E, "Extension block count"},
    {0x7F, 0x7F, "Checksum"},
});

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    // snprintf cuts a longer result to 63 characters and still terminates it, so a long name is
    // shortened, not overrun. The arguments go through C varargs and must match the format: a
    // std::size_t needs %zu.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Has no bounds check: i must be 0-17, the byte's place within its 18-byte descriptor.
const char* timing_part(std::size_t i) {
    static const char* const kParts[] = {
        "pixel clock", "pixel clock", "h active", "h blanking", "h active/blank high", "v active",
        "v blanking", "v active/blank high", "h sync offset", "h sync width", "v sync offset/width",
        "sync high bits", "h image size (mm)", "v image size (mm)", "image size high", "h border",
        "v border", "interlace/sync flags"};
    return kParts[i];
}

const char* display_kind(std::uint8_t tag) {
    switch (tag) {
        case 0xFF: return "serial number text";
        case 0xFE: return "text";
        case 0xFD: return "range limits";
        case 0xFC: return "product name";
        case 0xFB: return "colour point";
        case 0xFA: return "standard timings";
        case 0xF9: return "colour management";
        case 0xF8: return "CVT codes";
        case 0xF7: return "established timings III";
        case 0x10: return "dummy";
        default: return tag <= 0x0F ? "manufacturer's" : "unknown";
    }
}

const char* range_part(std::size_t i) {
    static const char* const kParts[] = {"v min (Hz)", "v max (Hz)", "h min (kHz)", "h max (kHz)",
                                         "max clock (10 MHz)", "kind GTF/bare/CVT"};
    // Bytes 5-10 each hold their own value, so 5 gives "v min (Hz)" and 10 the kind; later bytes
    // depend on that kind and share "data".
    return i >= 5 && i <= 10 ? kParts[i - 5] : "data";
}

// Needs an offset inside the descriptor area, or the subtraction wraps. Offset 0x4B is 21 bytes
// past 0x36, so slot 1, which starts at 0x48, and i is 3: "Descriptor 2: tag: ...".
Field descriptor_field(BlockView b, std::size_t offset) {
    const std::size_t slot = (offset - kDescriptorAt) / kDescriptorSize;
    const std::size_t at = descriptor_offset(slot);
    const std::size_t i = offset - at;
    const std::string lead = format("Descriptor %zu: ", slot + 1);
    // A nonzero pixel clock in the first two bytes marks a detailed timing; both zero means a
    // display descriptor whose tag is in byte 3.
    if (b[at] != 0 || b[at + 1] != 0) {
        // The pixel clock is the one timing field given as a pair: either of its bytes reports
        // both.
        const std::size_t first = i <= 1 ? at : offset;
        return Field{lead + "DTD, " + timing_part(i), first, i <= 1 ? at + 1 : offset};
    }
    const std::uint8_t tag = b[at + 3];
    const std::string kind = display_kind(tag);
    if (i <= 2 || i == 4) return Field{lead + "flag byte (00)", offset, offset};
    if (i == 3) return Field{lead + "tag: " + kind, offset, offset};
    if (tag == 0xFF || tag == 0xFE || tag == 0xFC) return Field{lead + kind, at + 5, at + kDescriptorSize - 1};
    if (tag == 0xFD) return Field{lead + "range, " + range_part(i), offset, offset};
    return Field{lead + kind, at + 5, at + kDescriptorSize - 1};
}

}  // namespace

Field field_at(BlockView block, std::size_t offset) {
    if (offset >= kBlockSize) return {};
    for (const Span& s : kFixed)
        if (offset >= s.first && offset <= s.last) return Field{s.name, s.first, s.last};
    // Both bytes of a code report the same span but different names. Offset 0x29 gives n = 1 and
    // first = 0x28: "Standard timing 2: aspect, rate", 0x28-0x29.
    if (offset >= kStandardAt && offset < kDescriptorAt) {
        const std::size_t n = (offset - kStandardAt) / 2;
        const std::size_t first = kStandardAt + 2 * n;
        return Field{format("Standard timing %zu: %s", n + 1, offset == first ? "width" : "aspect, rate"), first, first + 1};
    }
    // The table and the branch above have taken the other offsets, so this one is within the four
    // descriptors.
    return descriptor_field(block, offset);
}

}  // namespace edid
