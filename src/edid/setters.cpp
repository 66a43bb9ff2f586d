#include "edid/setters.h"

#include <algorithm>
#include <array>

namespace edid {
namespace {

constexpr std::uint8_t kTagSerial = 0xFF, kTagName = 0xFC, kTagDummy = 0x10;
constexpr std::size_t kTextAt = 5;
constexpr std::uint32_t kMaxProduct = 0xFFFF;

SetResult refused(std::string reason) { return SetResult{false, std::move(reason)}; }

// Only a block that is an EDID takes fields: a line must not stamp numbers into garbage.
SetResult usable(const Block& b) {
    if (!header_ok(b)) return refused("the block has no EDID header");
    // Just the major version is fixed here; the steps that depend on the revision read it
    // themselves.
    if (b[kVersionAt] != 1) return refused("the block is not EDID version 1.x");
    return {};
}

SetResult text_ok(std::string_view text, const char* what) {
    if (text.empty()) return refused(std::string(what) + " is empty");
    // Judged before the length: a UTF-8 text's bytes are not its characters.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
        return refused(std::string(what) + " holds non-ASCII text; a descriptor holds ASCII only");
    if (text.size() > kMaxText)
        return refused(std::string(what) + " has " + std::to_string(text.size()) + " characters; a descriptor holds 13");
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return refused(std::string(what) + " holds a character outside printable ASCII");
    if (text.back() == ' ' || text.front() == ' ') return refused(std::string(what) + " starts or ends with a space");
    return {};
}

// The two zero bytes must be tested too: in a detailed timing byte 3 is timing data and could
// equal a tag by chance.
bool is_display(const Block& b, std::size_t slot, std::uint8_t tag) {
    const std::size_t at = descriptor_offset(slot);
    return b[at] == 0 && b[at + 1] == 0 && b[at + 3] == tag;
}

bool is_free(const Block& b, std::size_t slot) {
    const std::size_t at = descriptor_offset(slot);
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(at);
    const bool all_zero = std::all_of(first, first + kDescriptorSize, [](std::uint8_t c) { return c == 0; });
    return all_zero || is_display(b, slot, kTagDummy);
}

// A text descriptor's slot: the first of this tag, else the last free slot (the first slot is
// kept for the preferred timing where the block has one).
std::optional<std::size_t> slot_for(const Block& b, std::uint8_t tag) {
    // An existing descriptor is reused wherever it stands, even in the first slot; the reservation
    // below concerns new ones.
    for (std::size_t s = 0; s < kDescriptorCount; ++s)
        if (is_display(b, s, tag)) return s;
    // Bit 1 of the features byte says the first timing is the preferred one; from revision 4 the
    // first slot is reserved whatever that bit says.
    const bool first_reserved = (b[kFeaturesAt] & 0x02u) != 0 || b[kRevisionAt] >= 4;
    // The test sees s before the decrement, so four slots are tried as 3, 2, 1, and 0 only if it
    // is not reserved. The unsigned index is not used after it wraps.
    for (std::size_t s = kDescriptorCount; s-- > (first_reserved ? 1u : 0u);)
        if (is_free(b, s)) return s;
    return std::nullopt;
}

// Expects text that passed text_ok, as more than 13 characters would overrun d. "ABC" fills bytes
// 5-7, 0x0A goes in byte 8 and spaces fill 9-17; a full 13 characters leave no room for the 0x0A
// and need none.
void write_text(Block& b, std::size_t slot, std::uint8_t tag, std::string_view text) {
    const std::size_t at = descriptor_offset(slot);
    std::array<std::uint8_t, kDescriptorSize> d{};
    d[3] = tag;
    std::fill(d.begin() + kTextAt, d.end(), std::uint8_t{0x20});
    std::copy(text.begin(), text.end(), d.begin() + kTextAt);
    if (text.size() < kMaxText) d[kTextAt + text.size()] = 0x0A;
    std::copy(d.begin(), d.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

void make_dummy(Block& b, std::size_t slot) {
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(descriptor_offset(slot));
    // Clears the whole slot first so that nothing of the old text stays behind the dummy tag.
    std::fill(first, first + kDescriptorSize, std::uint8_t{0});
    first[3] = kTagDummy;
}

// The year is stored as one byte counted from 1990, so 2245 is 255, the largest that fits.
SetResult year_ok(int year) {
    if (year < kFirstYear || year > kLastYear)
        return refused("year " + std::to_string(year) + " is not 1990-2245");
    return {};
}

// The setters' work on a copy of the block, each returning a refusal or changing the copy.
SetResult do_serial(Block& b, std::uint32_t serial) {
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (std::size_t i = 0; i < 4; ++i) b[kSerialAt + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return {};
}

SetResult do_serial_text(Block& b, std::string_view text) {
    if (SetResult r = text_ok(text, "the serial text"); !r) return r;
    const auto slot = slot_for(b, kTagSerial);
    if (!slot) return refused("no serial-number descriptor and no free descriptor slot for one");
    // A PC joins every serial-text descriptor into one text: the others would trail the new one.
    for (std::size_t s = *slot + 1; s < kDescriptorCount; ++s)
        if (is_display(b, s, kTagSerial)) make_dummy(b, s);
    write_text(b, *slot, kTagSerial, text);
    return {};
}

SetResult do_made(Block& b, int week, int year) {
    if (SetResult r = year_ok(year); !r) return r;
    // The week limit follows the block's own revision: 54 is accepted from 1.4 and refused before.
    // Week 0, "unknown", is refused in both.
    const int last_week = b[kRevisionAt] >= 4 ? 54 : 53;
    if (week < 1 || week > last_week)
        return refused("week " + std::to_string(week) + " is not 1-" + std::to_string(last_week));
    b[kWeekAt] = static_cast<std::uint8_t>(week);
    b[kYearAt] = static_cast<std::uint8_t>(year - kYearBase);
    return {};
}

SetResult do_model_year(Block& b, int year) {
    if (SetResult r = year_ok(year); !r) return r;
    if (b[kRevisionAt] < 4) return refused("a model year needs EDID 1.4; this block is 1." + std::to_string(b[kRevisionAt]));
    // This week value marks the year byte as a model year, so any week of manufacture in the block
    // is replaced.
    b[kWeekAt] = kModelYearWeek;
    b[kYearAt] = static_cast<std::uint8_t>(year - kYearBase);
    return {};
}

SetResult do_name(Block& b, std::string_view name) {
    if (SetResult r = text_ok(name, "the name"); !r) return r;
    const auto slot = slot_for(b, kTagName);
    if (!slot) return refused("no name descriptor and no free descriptor slot for one");
    // slot_for returns the first name descriptor, so duplicates can only follow it. If it returned
    // a free slot there was no name, and the loop changes nothing.
    for (std::size_t s = *slot + 1; s < kDescriptorCount; ++s)
        if (is_display(b, s, kTagName)) make_dummy(b, s);
    write_text(b, *slot, kTagName, name);
    return {};
}

SetResult do_product(Block& b, std::uint32_t code) {
    // The wide parameter lets 65536 be refused here instead of silently becoming 0.
    if (code > kMaxProduct) return refused("product code " + std::to_string(code) + " is above 65535");
    b[kProductAt] = static_cast<std::uint8_t>(code & 0xFFu);
    b[kProductAt + 1] = static_cast<std::uint8_t>(code >> 8);
    return {};
}

template <typename Step>
SetResult on_copy(BlockRef block, Step step) {
    Block copy;
    std::copy(block.begin(), block.end(), copy.begin());
    if (SetResult r = usable(copy); !r) return r;
    if (SetResult r = step(copy); !r) return r;
    // Must come after the step, since the checksum covers the bytes the step changed.
    fix_checksum(copy);
    std::copy(copy.begin(), copy.end(), block.begin());
    return {};
}

}  // namespace

SetResult set_serial_number(BlockRef block, std::uint32_t serial) {
    return on_copy(block, [&](Block& b) { return do_serial(b, serial); });
}
SetResult set_serial_text(BlockRef block, std::string_view text) {
    return on_copy(block, [&](Block& b) { return do_serial_text(b, text); });
}
SetResult set_made(BlockRef block, int week, int year) {
    return on_copy(block, [&](Block& b) { return do_made(b, week, year); });
}
SetResult set_model_year(BlockRef block, int year) {
    return on_copy(block, [&](Block& b) { return do_model_year(b, year); });
}
SetResult set_name(BlockRef block, std::string_view name) {
    return on_copy(block, [&](Block& b) { return do_name(b, name); });
}
SetResult set_product_code(BlockRef block, std::uint32_t code) {
    return on_copy(block, [&](Block& b) { return do_product(b, code); });
}

// A refusal at any step drops the copy, including fields already set in it. With no changes given,
// a usable block still gets its checksum renewed.
SetResult apply(BlockRef block, const Changes& c) {
    return on_copy(block, [&](Block& b) -> SetResult {
        // Both write the same week and year bytes, so without this test the model year would
        // overwrite the date unnoticed.
        if (c.made && c.model_year) return refused("a date of manufacture and a model year exclude each other");
        // do_serial accepts any 32-bit value, so its result needs no test.
        if (c.serial) do_serial(b, *c.serial);
        if (c.product)
            if (SetResult r = do_product(b, *c.product); !r) return r;
        if (c.made)
            if (SetResult r = do_made(b, c.made->first, c.made->second); !r) return r;
        if (c.model_year)
            if (SetResult r = do_model_year(b, *c.model_year); !r) return r;
        // The name goes before the serial text because it can free a slot: with names in slots 1
        // and 2 and no free slot, slot 2 becomes a dummy that a new serial text can then take.
        if (c.name)
            if (SetResult r = do_name(b, *c.name); !r) return r;
        if (c.serial_text)
            if (SetResult r = do_serial_text(b, *c.serial_text); !r) return r;
        return {};
    });
}

}  // namespace edid
