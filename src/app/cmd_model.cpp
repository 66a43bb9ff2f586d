// Model-file commands: show (readable or JSON), diff, export-edid, import-edid. They read and
// write the 1253-byte record image; saves are atomic, as the screens save.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_list.h"
#include "app/command_util.h"
#include "app/model_fields.h"
#include "model/edid_block.h"
#include "model/safe_file.h"
#include "model/sfd.h"

namespace {

using Image = std::array<std::uint8_t, kSfdSize>;

// The size list holds one entry, so kSfdSize is the only length asked for, and the unchecked
// std::copy into the fixed array depends on that. When the read fails, image keeps what it had and
// the caller passes why on to command_error.
bool load_model(const std::string& path, Image& image, std::string& why) {
    std::vector<std::uint8_t> bytes;
    const std::array<std::size_t, 1> sizes{kSfdSize};
    if (!read_exact_file(path, sizes, bytes, why)) return false;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}

// What makes an existing file a model record: a name ending in .SFD in any case, or the
// record's 1253 bytes. "" for anything else.
std::string model_file_sign(const std::string& path) {
    // A path that does not exist, or that is a directory or device, gives "", so exporting to a
    // new name needs no --force.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    constexpr std::string_view kExtension = ".sfd";
    // The length test must come first: for a name shorter than four characters, path.end() - 4
    // would point before the start of the string. With "MON.SFD" the last four characters are
    // lowered one by one and match ".sfd".
    const bool named = path.size() >= kExtension.size() &&
                       std::equal(kExtension.begin(), kExtension.end(),
                                  path.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (named) return "a model file";
    if (st.st_size == static_cast<off_t>(kSfdSize)) return "a model file (" + std::to_string(kSfdSize) + " bytes)";
    return {};
}

// The bytes are copied into a real SFD instead of casting the pointer, which keeps alignment and
// aliasing rules. This needs SFD to have the file's exact byte layout and to be no larger than the
// image.
SFD record_of(const Image& image) {
    SFD r;
    std::memcpy(&r, image.data(), sizeof r);
    return r;
}

// Quotes and backslashes get a backslash, so a"b becomes "a\"b". The result includes the
// surrounding quotes, so callers put it into their format without adding any.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Names are bytes; anything outside printable ASCII is given as its code.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Each byte gives exactly two digits, with a leading zero where needed: 0x0A is "0a". The text is
// therefore twice as long as the data, and b holds two digits and the terminator.
std::string hex_of(std::span<const std::uint8_t> bytes) {
    std::string out;
    char b[3];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

void show_text(std::FILE* out, const std::string& path, const SFD& r) {
    std::fprintf(out, "model %s\n\n", path.c_str());
    std::fprintf(out, "item  title           vcp   max  max-msb  stored\n");
    for (int n = 0; n < kAdjItems; ++n) {
        const auto i = static_cast<std::size_t>(n);
        char stored[8] = "-";
        // SaveADJData has values only for the first kSavedItems items. The test keeps the index
        // inside that range, and the later items show "-".
        if (n < kSavedItems) std::snprintf(stored, sizeof stored, "%u", r.SaveADJData[i]);
        // The rows are printed in the order 0, 2, 1, so that max stands before its high byte;
        // show_json takes them in the same way.
        std::fprintf(out, "%4d  %-14s  0x%02X  %3u  %7u  %6s\n", n, item_title(n).c_str(), r.ADJ_Data[0][i],
                     r.ADJ_Data[2][i], r.ADJ_Data[1][i], stored);
    }
    std::fprintf(out, "\ngeometry (mode 1):");
    // The stored words are read as signed 16-bit numbers, so 0xFFFF prints as -1.
    for (const le16& v : r.Cal_Mnt[0]) std::fprintf(out, " %d", static_cast<int>(static_cast<std::int16_t>(v)));
    std::fprintf(out, "\n\nmodes working:");
    // Modes are counted from 0 in the record and from 1 in the output, so MData[0] is printed as
    // mode 1. This loop and the next split the modes by Work, and each mode appears in exactly one
    // list.
    for (int m = 0; m < kModeCount; ++m)
        if (r.MData[static_cast<std::size_t>(m)].Work != 0) std::fprintf(out, " %d", m + 1);
    std::fprintf(out, "\nmodes not working:");
    for (int m = 0; m < kModeCount; ++m)
        if (r.MData[static_cast<std::size_t>(m)].Work == 0) std::fprintf(out, " %d", m + 1);
    const auto& edid = r.DDC_Data.DATA;
    const std::uint8_t want = edid_checksum_for(edid);
    if (edid_checksum_ok(edid))
        std::fprintf(out, "\n\nEDID checksum: ok (0x%02X)\n", edid[kEdidSize - 1]);
    else
        std::fprintf(out, "\n\nEDID checksum: wrong (0x%02X, should be 0x%02X)\n", edid[kEdidSize - 1], want);
}

// Commas are written by hand: items and modes put one after every entry but the last, while
// geometry puts one before every entry but the first. A new key has to keep to this, or the output
// stops being valid JSON.
void show_json(std::FILE* out, const std::string& path, const SFD& r) {
    std::fprintf(out, "{\n  \"file\": %s,\n  \"items\": [\n", json_string(path).c_str());
    for (int n = 0; n < kAdjItems; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const std::string title = item_title(n);
        // An item without a saved value gets a bare null, not a quoted one, so a reader can tell
        // it from a stored 0. An empty title is handled the same way below.
        const std::string stored = n < kSavedItems ? std::to_string(r.SaveADJData[i]) : "null";
        std::fprintf(out, "    {\"item\": %d, \"title\": %s, \"vcp\": %u, \"max\": %u, \"max_msb\": %u, \"stored\": %s}%s\n",
                     n, title.empty() ? "null" : json_string(title).c_str(), r.ADJ_Data[0][i], r.ADJ_Data[2][i],
                     r.ADJ_Data[1][i], stored.c_str(), n + 1 < kAdjItems ? "," : "");
    }
    std::fprintf(out, "  ],\n  \"geometry\": [");
    for (std::size_t j = 0; j < r.Cal_Mnt[0].size(); ++j)
        std::fprintf(out, "%s%d", j == 0 ? "" : ", ", static_cast<int>(static_cast<std::int16_t>(r.Cal_Mnt[0][j])));
    std::fprintf(out, "],\n  \"modes\": [\n");
    for (int m = 0; m < kModeCount; ++m)
        std::fprintf(out, "    {\"mode\": %d, \"works\": %s}%s\n", m + 1,
                     r.MData[static_cast<std::size_t>(m)].Work != 0 ? "true" : "false", m + 1 < kModeCount ? "," : "");
    const auto& edid = r.DDC_Data.DATA;
    // The hex text goes between plain quotes without json_string, since hex_of yields only the
    // digits 0-9 and a-f.
    std::fprintf(out,
                 "  ],\n  \"edid\": {\"checksum_ok\": %s, \"checksum\": %u, \"expected_checksum\": %u, \"hex\": \"%s\"}\n}\n",
                 edid_checksum_ok(edid) ? "true" : "false", edid[kEdidSize - 1], edid_checksum_for(edid),
                 hex_of(edid).c_str());
}

}  // namespace

int cmd_model_show(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    Image image{};
    std::string why;
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    const SFD r = record_of(image);
    if (opts.json)
        show_json(io.out, args[0], r);
    else
        show_text(io.out, args[0], r);
    return kExitOk;
}

int cmd_model_diff(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    Image a{}, b{};
    std::string why;
    // The second file is read only if the first one loaded, so why describes the first file that
    // failed.
    if (!load_model(args[0], a, why) || !load_model(args[1], b, why)) return command_error(io, kExitUsage, why);
    int differ = 0;
    // The comparison is on raw bytes at the same offset in both images, and covers only what
    // record_fields() lists. Each field must end within kSfdSize, as nothing here checks it.
    for (const RecordField& f : record_fields()) {
        const std::size_t n = field_size(f.kind);
        if (std::equal(a.begin() + static_cast<std::ptrdiff_t>(f.offset), a.begin() + static_cast<std::ptrdiff_t>(f.offset + n),
                       b.begin() + static_cast<std::ptrdiff_t>(f.offset)))
            continue;
        ++differ;
        std::fprintf(io.out, "%s%s: %s -> %s\n", f.name.c_str(), f.meaning.empty() ? "" : (" (" + f.meaning + ")").c_str(),
                     field_value(f, a).c_str(), field_value(f, b).c_str());
    }
    // As with the diff tool, the status carries the answer: kExitOk when no listed field differs,
    // kExitFailed when at least one does. A file that cannot be loaded returns kExitUsage instead.
    return differ == 0 ? kExitOk : kExitFailed;
}

int cmd_model_export_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    Image image{};
    std::string why;
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    // All refusals come before the first write, so a refused export leaves the target's contents
    // alone.
    if (!can_write_file(args[1], why)) return command_error(io, kExitUsage, why);
    // This guards against swapped arguments or a mistyped name, where a short EDID would take the
    // place of a whole model record. With --force the sign is still looked up but no longer stops
    // the export.
    if (const std::string sign = model_file_sign(args[1]); !opts.force && !sign.empty())
        return command_error(io, kExitUsage,
                             args[1] + " is " + sign + ": the EDID would replace it (give --force to replace it)");
    const SFD r = record_of(image);
    // A wrong checksum is only reported. The bytes go out unchanged, so the exported file shows
    // what the model really holds.
    if (!edid_checksum_ok(r.DDC_Data.DATA))
        std::fprintf(io.err, "iicadj: warning: the EDID in %s has a wrong checksum; exported as it is\n", args[0].c_str());
    if (!write_output(io, args[1], r.DDC_Data.DATA)) return command_error(io, kExitUsage, output_error(args[1]));
    return kExitOk;
}

int cmd_model_import_edid(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    Image image{};
    std::string why;
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    std::vector<std::uint8_t> bytes;
    const std::array<std::size_t, 1> sizes{static_cast<std::size_t>(kEdidSize)};
    // Both inputs are read in full before anything is saved, so a missing or wrongly sized EDID
    // file leaves the model as it was.
    if (!read_exact_file(args[1], sizes, bytes, why)) return command_error(io, kExitUsage, why);
    std::array<std::uint8_t, kEdidSize> edid{};
    std::copy(bytes.begin(), bytes.end(), edid.begin());
    if (!edid_checksum_ok(edid)) {
        // The old byte has to be kept before fix_edid_checksum changes the block, because the
        // warning shows both values. Only the copy in memory is repaired; the EDID file itself is
        // not written.
        const std::uint8_t old = edid[kEdidSize - 1];
        fix_edid_checksum(edid);
        std::fprintf(io.err, "iicadj: warning: %s has a wrong EDID checksum (0x%02X); stored 0x%02X\n", args[1].c_str(), old,
                     edid[kEdidSize - 1]);
    }
    // The block is laid over the raw image and not over an SFD, so every byte outside it is saved
    // back exactly as read. The offset is right only while DATA is the first thing in DDC_Data,
    // the place the export reads from.
    std::copy(edid.begin(), edid.end(), image.begin() + static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data)));
    if (!replace_file(args[0], image)) return command_error(io, kExitUsage, save_error("cannot save ", args[0]));
    return kExitOk;
}
