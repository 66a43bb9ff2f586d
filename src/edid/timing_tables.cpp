/*
 * Holds fixed display timings and looks them up by DMT id, by two-byte standard code or by bit
 * position. The DMT table is the base: the other lists mostly store ids and fetch the full mode
 * through `dmt`, so a timing is corrected in one place. An id of 0 marks a failed lookup inside
 * the file, and the public lookups turn that into an empty optional. The two established lists are
 * handed out as views of static arrays, where an entry's position carries its meaning.
 */
#include "edid/timing_tables.h"

#include <array>

namespace edid {
namespace {

// id, width, height, nominal rate, interlaced, reduced blanking, line rate (Hz), clock (kHz).
constexpr std::array kDmt = std::to_array<KnownMode>({
    {0x01, 640, 350, 85, false, false, 37861, 31500},
    {0x02, 640, 400, 85, false, false, 37861, 31500},
    {0x03, 720, 400, 85, false, false, 37927, 35500},
    {0x04, 640, 480, 60, false, false, 31469, 25175},
    {0x05, 640, 480, 72, false, false, 37861, 31500},
    {0x06, 640, 480, 75, false, false, 37500, 31500},
    {0x07, 640, 480, 85, false, false, 43269, 36000},
    {0x08, 800, 600, 56, false, false, 35156, 36000},
    {0x09, 800, 600, 60, false, false, 37879, 40000},
    {0x0a, 800, 600, 72, false, false, 48077, 50000},
    {0x0b, 800, 600, 75, false, false, 46875, 49500},
    {0x0c, 800, 600, 85, false, false, 53674, 56250},
    {0x0d, 800, 600, 120, false, true, 76302, 73250},
    {0x0e, 848, 480, 60, false, false, 31020, 33750},
    {0x0f, 1024, 768, 87, true, false, 35522, 44900},
    {0x10, 1024, 768, 60, false, false, 48363, 65000},
    {0x11, 1024, 768, 70, false, false, 56476, 75000},
    {0x12, 1024, 768, 75, false, false, 60023, 78750},
    {0x13, 1024, 768, 85, false, false, 68677, 94500},
    {0x14, 1024, 768, 120, false, true, 97551, 115500},
    {0x15, 1152, 864, 75, false, false, 67500, 108000},
    {0x16, 1280, 768, 60, false, true, 47396, 68250},
    {0x17, 1280, 768, 60, false, false, 47776, 79500},
    {0x18, 1280, 768, 75, false, false, 60289, 102250},
    {0x19, 1280, 768, 85, false, false, 68633, 117500},
    {0x1a, 1280, 768, 120, false, false, 97396, 140250},
    {0x1b, 1280, 800, 60, false, true, 49306, 71000},
    {0x1c, 1280, 800, 60, false, false, 49702, 83500},
    {0x1d, 1280, 800, 75, false, false, 62795, 106500},
    {0x1e, 1280, 800, 85, false, false, 71554, 122500},
    {0x1f, 1280, 800, 120, false, true, 101562, 146250},
    {0x20, 1280, 960, 60, false, false, 60000, 108000},
    {0x21, 1280, 960, 85, false, false, 85938, 148500},
    {0x22, 1280, 960, 120, false, true, 121875, 175500},
    {0x23, 1280, 1024, 60, false, false, 63981, 108000},
    {0x24, 1280, 1024, 75, false, false, 79976, 135000},
    {0x25, 1280, 1024, 85, false, false, 91146, 157500},
    {0x26, 1280, 1024, 120, false, true, 130035, 187250},
    {0x27, 1360, 768, 60, false, false, 47712, 85500},
    {0x28, 1360, 768, 120, false, true, 97533, 148250},
    {0x29, 1400, 1050, 60, false, true, 64744, 101000},
    {0x2a, 1400, 1050, 60, false, false, 65317, 121750},
    {0x2b, 1400, 1050, 75, false, false, 82278, 156000},
    {0x2c, 1400, 1050, 85, false, false, 93881, 179500},
    {0x2d, 1400, 1050, 120, false, true, 133333, 208000},
    {0x2e, 1440, 900, 60, false, true, 55469, 88750},
    {0x2f, 1440, 900, 60, false, false, 55935, 106500},
    {0x30, 1440, 900, 75, false, false, 70635, 136750},
    {0x31, 1440, 900, 85, false, false, 80430, 157000},
    {0x32, 1440, 900, 120, false, true, 114219, 182750},
    {0x33, 1600, 1200, 60, false, false, 75000, 162000},
    {0x34, 1600, 1200, 65, false, false, 81250, 175500},
    {0x35, 1600, 1200, 70, false, false, 87500, 189000},
    {0x36, 1600, 1200, 75, false, false, 93750, 202500},
    {0x37, 1600, 1200, 85, false, false, 106250, 229500},
    {0x38, 1600, 1200, 120, false, true, 152415, 268250},
    {0x39, 1680, 1050, 60, false, true, 64674, 119000},
    {0x3a, 1680, 1050, 60, false, false, 65290, 146250},
    {0x3b, 1680, 1050, 75, false, false, 82306, 187000},
    {0x3c, 1680, 1050, 85, false, false, 93859, 214750},
    {0x3d, 1680, 1050, 120, false, true, 133424, 245500},
    {0x3e, 1792, 1344, 60, false, false, 83640, 204750},
    {0x3f, 1792, 1344, 75, false, false, 106270, 261000},
    {0x40, 1792, 1344, 120, false, true, 170722, 333250},
    {0x41, 1856, 1392, 60, false, false, 86333, 218250},
    {0x42, 1856, 1392, 75, false, false, 112500, 288000},
    {0x43, 1856, 1392, 120, false, true, 176835, 356500},
    {0x44, 1920, 1200, 60, false, true, 74038, 154000},
    {0x45, 1920, 1200, 60, false, false, 74556, 193250},
    {0x46, 1920, 1200, 75, false, false, 94038, 245250},
    {0x47, 1920, 1200, 85, false, false, 107184, 281250},
    {0x48, 1920, 1200, 120, false, true, 152404, 317000},
    {0x49, 1920, 1440, 60, false, false, 90000, 234000},
    {0x4a, 1920, 1440, 75, false, false, 112500, 297000},
    {0x4b, 1920, 1440, 120, false, true, 182933, 380500},
    {0x4c, 2560, 1600, 60, false, true, 98713, 268500},
    {0x4d, 2560, 1600, 60, false, false, 99458, 348500},
    {0x4e, 2560, 1600, 75, false, false, 125354, 443250},
    {0x4f, 2560, 1600, 85, false, false, 142887, 505250},
    {0x50, 2560, 1600, 120, false, true, 203217, 552750},
    {0x51, 1366, 768, 60, false, false, 47712, 85500},
    {0x52, 1920, 1080, 60, false, false, 67500, 148500},
    {0x53, 1600, 900, 60, false, true, 60000, 108000},
    {0x54, 2048, 1152, 60, false, true, 72000, 162000},
    {0x55, 1280, 720, 60, false, false, 45000, 74250},
    {0x56, 1366, 768, 60, false, true, 48000, 72000},
    {0x57, 4096, 2160, 60, false, true, 133320, 556744},
    {0x58, 4096, 2160, 60, false, true, 133187, 556188},
});

// Ties one exact byte pair to an id in `kDmt`. Only the id is stored, so size and rates come from
// that table, and a new row here needs its mode to exist there; otherwise the lookup ends empty
// although the pair matched.
struct StandardCode {
    std::uint8_t b1, b2, dmt_id;
};

// The two-byte codes VESA gives its DMT modes. 61 4C is 1024x768 at 70 Hz: the mode predates
// the code and keeps it.
constexpr std::array kStandardCodes = std::to_array<StandardCode>({
    {0x31, 0x19, 0x02}, {0x31, 0x40, 0x04}, {0x31, 0x4C, 0x05}, {0x31, 0x4F, 0x06}, {0x31, 0x59, 0x07},
    {0x45, 0x40, 0x09}, {0x45, 0x4C, 0x0A}, {0x45, 0x4F, 0x0B}, {0x45, 0x59, 0x0C}, {0x61, 0x40, 0x10},
    {0x61, 0x4C, 0x11}, {0x61, 0x4F, 0x12}, {0x61, 0x59, 0x13}, {0x71, 0x4F, 0x15}, {0x81, 0x00, 0x1C},
    {0x81, 0x0F, 0x1D}, {0x81, 0x19, 0x1E}, {0x81, 0x40, 0x20}, {0x81, 0x59, 0x21}, {0x81, 0x80, 0x23},
    {0x81, 0x8F, 0x24}, {0x81, 0x99, 0x25}, {0x81, 0xC0, 0x55}, {0x90, 0x40, 0x2A}, {0x90, 0x4F, 0x2B},
    {0x90, 0x59, 0x2C}, {0x95, 0x00, 0x2F}, {0x95, 0x0F, 0x30}, {0x95, 0x19, 0x31}, {0xA9, 0x40, 0x33},
    {0xA9, 0x45, 0x34}, {0xA9, 0x4A, 0x35}, {0xA9, 0x4F, 0x36}, {0xA9, 0x59, 0x37}, {0xA9, 0xC0, 0x53},
    {0xB3, 0x00, 0x3A}, {0xB3, 0x0F, 0x3B}, {0xB3, 0x19, 0x3C}, {0xC1, 0x40, 0x3E}, {0xC1, 0x4F, 0x3F},
    {0xC9, 0x40, 0x41}, {0xC9, 0x4F, 0x42}, {0xD1, 0x00, 0x45}, {0xD1, 0x0F, 0x46}, {0xD1, 0x19, 0x47},
    {0xD1, 0x40, 0x49}, {0xD1, 0x4F, 0x4A}, {0xD1, 0xC0, 0x52}, {0xE1, 0xC0, 0x54},
});

// Searches from the top and returns the first row with this id, so the table's order does not
// matter but its ids must be unique. An unknown id gives a default `KnownMode` with every number
// zero. No row uses id 0, so a caller can tell a miss by `dmt_id` alone.
constexpr KnownMode dmt(std::uint8_t id) {
    for (const KnownMode& m : kDmt)
        if (m.dmt_id == id) return m;
    return {};
}

// The position is the bit number counted from bit 7 of the first byte, so entries must not be
// sorted or removed. Index 8, for example, is bit 7 of the second byte: `dmt(0x0A)`, 800x600 at 72
// Hz. Modes with no DMT id are written out in full with id 0. Here that zero does not mean a
// failed lookup, so readers of this list must not treat it as one.
const std::array<KnownMode, 17> kEstablished{
    KnownMode{0, 720, 400, 70, false, false, 31467, 28320},
    KnownMode{0, 720, 400, 88, false, false, 39444, 35500},
    dmt(0x04),
    KnownMode{0, 640, 480, 67, false, false, 35000, 30240},
    dmt(0x05), dmt(0x06), dmt(0x08), dmt(0x09), dmt(0x0A), dmt(0x0B),
    KnownMode{0, 832, 624, 75, false, false, 49726, 57284},
    dmt(0x0F), dmt(0x10), dmt(0x11), dmt(0x12), dmt(0x24),
    KnownMode{0, 1152, 870, 75, false, false, 68681, 100000},
};

// The order follows the descriptor's bits and not the ids: 0x0E stands before 0x0C, and 0x2E to
// 0x31 before 0x29. Sorting the list would attach bits to the wrong modes. Index 3 is 0x07, so the
// fourth bit from the top means 640x480 at 85 Hz.
constexpr std::array<std::uint8_t, 44> kEstablished3Ids{
    0x01, 0x02, 0x03, 0x07, 0x0E, 0x0C, 0x13, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x23,
    0x25, 0x27, 0x2E, 0x2F, 0x30, 0x31, 0x29, 0x2A, 0x2B, 0x2C, 0x39, 0x3A, 0x3B, 0x3C, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x3E, 0x3F, 0x41, 0x42, 0x44, 0x45, 0x46, 0x47, 0x49, 0x4A,
};

// Expands each id to its full mode at the same index, which keeps the bit order. An id absent from
// `kDmt` would leave an all-zero mode in its place without any error, so new ids need checking
// against that table.
std::array<KnownMode, 44> make_established3() {
    std::array<KnownMode, 44> modes{};
    for (std::size_t i = 0; i < modes.size(); ++i) modes[i] = dmt(kEstablished3Ids[i]);
    return modes;
}

// The function that fills this is not constexpr, so the work may happen during start-up. Static
// initialisers in other source files cannot count on the list being ready.
const std::array<KnownMode, 44> kEstablished3 = make_established3();

}  // namespace

// The public form of `dmt`: the zero id of a miss becomes nullopt, so callers outside do not need
// to know that convention. Asking for id 0 also gives nullopt. The mode is returned as a copy.
std::optional<KnownMode> dmt_mode(std::uint8_t id) {
    KnownMode m = dmt(id);
    if (m.dmt_id == 0) return std::nullopt;
    return m;
}

// Both bytes must match a listed pair exactly; nothing is calculated from them. This matters for
// 61 4C: the usual EDID arithmetic reads the low six bits of 0x4C as 12 + 60 = 72 Hz, while the
// table leads to id 0x11 at 70 Hz. An empty result means only that the pair is not listed, not
// that the code is invalid.
std::optional<KnownMode> dmt_for_standard_code(std::uint8_t b1, std::uint8_t b2) {
    for (const StandardCode& c : kStandardCodes)
        if (c.b1 == b1 && c.b2 == b2) return dmt_mode(c.dmt_id);
    return std::nullopt;
}

// The view points at a static array, so it stays valid for the whole run and nothing is copied or
// freed. The same holds for the list below.
std::span<const KnownMode> established_modes() { return kEstablished; }
std::span<const KnownMode> established3_modes() { return kEstablished3; }

}  // namespace edid
