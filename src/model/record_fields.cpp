/*
 * Turns the layout of the model record into a table that code can walk: each entry pairs a
 * readable name with a byte offset and a kind. The table is built on the first request and shared
 * by later callers. Because entries hold offsets and not pointers, field_value() can format the
 * same field from different images, such as a file before and after a save. Meanings for
 * adjustment items come from item_title().
 */
#include "model/record_fields.h"

#include <cstdio>
#include <cstring>

#include "model/item_titles.h"

namespace {

// The title table also names item 27, DEGAUSSING; this bound keeps it out, so item_title(27) is
// empty.
constexpr int kTitledItems = 27;  // items 0-26 belong to the adjustment screens

using Kind = RecordField::Kind;

std::string index(std::size_t i) { return "[" + std::to_string(i) + "]"; }

void add(std::vector<RecordField>& out, std::string name, std::string meaning, std::size_t offset, Kind kind) {
    out.push_back({std::move(name), std::move(meaning), offset, kind});
}

// A member of bytes [rows][cols] (rows 0 for a one-dimensional member).
void add_bytes(std::vector<RecordField>& out, const char* member, std::size_t offset, std::size_t rows,
               std::size_t cols) {
    // Zero rows still takes one pass, with the row index left out of the name. With 3 columns,
    // [2][1] lies 2 * 3 + 1 = 7 bytes into the member.
    for (std::size_t r = 0; r < (rows == 0 ? 1 : rows); ++r)
        for (std::size_t c = 0; c < cols; ++c)
            add(out, member + (rows == 0 ? "" : index(r)) + index(c), "", offset + r * cols + c, Kind::Byte);
}

// Offsets follow the struct through offsetof, but the literal row and column counts must match its
// declarations, and a new member needs its own step at its place in file order.
std::vector<RecordField> build() {
    std::vector<RecordField> f;
    for (std::size_t i = 0; i < kModeCount; ++i)
        for (std::size_t j = 0; j < 6; ++j)
            add(f, "Cal_Mnt" + index(i) + index(j), i == 0 ? "geometry value " + std::to_string(j) : "",
                offsetof(SFD, Cal_Mnt) + (i * 6 + j) * 2, Kind::Int16);
    static constexpr const char* kAdjRows[] = {"VCP code", "max high byte", "max"};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t n = 0; n < kAdjItems; ++n) {
            // Item 1 in row 2 reads "H-SIZE max"; an item without a title falls back to its
            // number, as in "item 27 max".
            const std::string title = item_title(static_cast<int>(n));
            add(f, "ADJ_Data" + index(r) + index(n), (title.empty() ? "item " + std::to_string(n) : title) + " " + kAdjRows[r],
                offsetof(SFD, ADJ_Data) + r * kAdjItems + n, Kind::Byte);
        }
    add_bytes(f, "Sys_Data", offsetof(SFD, Sys_Data), 15, 3);
    for (std::size_t m = 0; m < kModeCount; ++m) {
        const std::size_t base = offsetof(SFD, MData) + m * sizeof(Mode_Save);
        const std::string entry = "MData" + index(m);
        for (std::size_t k = 0; k < 2; ++k) add(f, entry + ".Address" + index(k), "", base + offsetof(Mode_Save, Address) + k, Kind::Byte);
        for (std::size_t k = 0; k < 2; ++k)
            add(f, entry + ".Frequency" + index(k), "", base + offsetof(Mode_Save, Frequency) + 4 * k, Kind::Float);
        add(f, entry + ".Polarity", "", base + offsetof(Mode_Save, Polarity), Kind::Byte);
        add(f, entry + ".Fac_Usr", "", base + offsetof(Mode_Save, Fac_Usr), Kind::Byte);
        // Modes are numbered from 1 in the text, so MData[0].Work reads "mode 1 works".
        add(f, entry + ".Work", "mode " + std::to_string(m + 1) + " works", base + offsetof(Mode_Save, Work), Kind::Byte);
    }
    for (std::size_t i = 0; i < kEdidSize; ++i) {
        char meaning[24];
        // The checksum text has no conversion, so printf ignores the extra argument there.
        std::snprintf(meaning, sizeof meaning, i + 1 == kEdidSize ? "EDID checksum" : "EDID byte 0x%02zX", i);
        add(f, "DDC_Data.DATA" + index(i), meaning, offsetof(SFD, DDC_Data) + i, Kind::Byte);
    }
    add_bytes(f, "Color_Data", offsetof(SFD, Color_Data), 15, 2);
    add_bytes(f, "MANUFAC_Data", offsetof(SFD, MANUFAC_Data), 8, 2);
    add_bytes(f, "TAMOSYNC_Data", offsetof(SFD, TAMOSYNC_Data), 3, 22);
    add_bytes(f, "TAMO_Data", offsetof(SFD, TAMO_Data), 0, 2);
    add_bytes(f, "Video_Data", offsetof(SFD, Video_Data), 3, 22);
    for (std::size_t n = 0; n < kSavedItems; ++n) {
        const std::string title = item_title(static_cast<int>(n));
        add(f, "SaveADJData" + index(n), (title.empty() ? "item " + std::to_string(n) : title) + " stored value",
            offsetof(SFD, SaveADJData) + n, Kind::Byte);
    }
    return f;
}

}  // namespace

const std::vector<RecordField>& record_fields() {
    static const std::vector<RecordField> fields = build();
    return fields;
}

std::size_t field_size(Kind kind) {
    switch (kind) {
        case Kind::Int16: return 2;
        case Kind::Float: return 4;
        case Kind::Byte: break;
    }
    return 1;
}

std::string field_value(const RecordField& field, RecordImage image) {
    char text[32];
    // The offset must come from record_fields(), since it is not checked against the image.
    const std::uint8_t* p = image.data() + field.offset;
    switch (field.kind) {
        case Kind::Byte: std::snprintf(text, sizeof text, "0x%02X", p[0]); break;
        case Kind::Int16: {
            // Copied out because the bytes may not be aligned for the type.
            le16 v;
            std::memcpy(&v, p, sizeof v);
            // The cast to a signed 16-bit value makes bytes FF FF print as -1, not 65535.
            std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(v)));
            break;
        }
        case Kind::Float: {
            lef32 v;
            std::memcpy(&v, p, sizeof v);
            // %g keeps six significant digits: 31.46875 prints as 31.4688, so close values can
            // look equal.
            std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(v)));
            break;
        }
    }
    return text;
}

std::string item_title(int n) {
    // The range test comes first because it guards the array index; the null test guards the
    // string built next.
    if (n < 0 || n >= kTitledItems || kItemTitles[static_cast<std::size_t>(n)] == nullptr) return {};
    std::string t = kItemTitles[static_cast<std::size_t>(n)];
    const auto first = t.find_first_not_of(' ');
    const auto last = t.find_last_not_of(' ');
    // Only outer blanks go: " PIN BALANCE " keeps its inner space. A title of blanks alone gives
    // an empty string.
    return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
}
