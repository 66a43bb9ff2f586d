// Model-file commands: show (readable or JSON), diff, export-edid, import-edid, set-edid. They
// read and write the 1253-byte record image; saves are atomic, as the screens save.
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

#include <nlohmann/json.hpp>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/json_out.h"
#include "model/record_fields.h"
#include "cli/edid_input.h"
#include "edid/block.h"
#include "edid/checks.h"
#include "edid/decode.h"
#include "edid/json.h"
#include "edid/setters.h"
#include "edid/text.h"
#include "platform/os/number_text.h"
#include "production/serial.h"
#include "journal/journal.h"
#include "model/safe_file.h"
#include "model/sfd.h"

namespace {

using Image = std::array<std::uint8_t, kSfdSize>;

// The record is taken only at exactly kSfdSize bytes, so the copy below fills the array and cannot
// run past it. On failure the caller's image is left as it was and why holds the reason.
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
    // stat follows links, so a link is judged by the file it points to. A missing path, a
    // directory or a device gives "" and so counts as no model file.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    constexpr std::string_view kExtension = ".sfd";
    // The length test comes first because a path shorter than the four characters of ".sfd" would
    // put the start of the comparison before the string. Only the path's characters are lowered,
    // since the constant is lower case already: "UNIT.SfD" matches. The cast keeps tolower defined
    // for bytes above 127.
    const bool named = path.size() >= kExtension.size() &&
                       std::equal(kExtension.begin(), kExtension.end(),
                                  path.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (named) return "a model file";
    // A record saved under some other name is still recognised by its length.
    if (st.st_size == static_cast<off_t>(kSfdSize)) return "a model file (" + std::to_string(kSfdSize) + " bytes)";
    return {};
}

// SFD is laid out byte for byte as the file, so a plain copy gives its fields. Copying, instead of
// pointing an SFD at the byte array, avoids alignment and aliasing trouble; the struct must stay
// trivially copyable and no larger than the image.
SFD record_of(const Image& image) {
    SFD r;
    std::memcpy(&r, image.data(), sizeof r);
    return r;
}

// Takes a whole record and only prints, so a caller must have loaded it successfully first.
void show_text(std::FILE* out, const std::string& path, const SFD& r) {
    std::fprintf(out, "model %s\n\n", path.c_str());
    std::fprintf(out, "item  title           vcp   max  max-msb  stored\n");
    for (int n = 0; n < kAdjItems; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Items from kSavedItems on have no entry in SaveADJData, so they keep the "-" and the
        // array is not indexed past its end.
        char stored[8] = "-";
        if (n < kSavedItems) std::snprintf(stored, sizeof stored, "%u", r.SaveADJData[i]);
        // The rows of ADJ_Data are printed out of order to match the heading: row 0 is vcp, row 2
        // max and row 1 max-msb.
        std::fprintf(out, "%4d  %-14s  0x%02X  %3u  %7u  %6s\n", n, item_title(n).c_str(), r.ADJ_Data[0][i],
                     r.ADJ_Data[2][i], r.ADJ_Data[1][i], stored);
    }
    // Each geometry word is read as a signed 16-bit number before it is widened: 0xFFFF prints as
    // -1, where a direct conversion would give 65535.
    std::fprintf(out, "\ngeometry (mode 1):");
    for (const le16& v : r.Cal_Mnt[0]) std::fprintf(out, " %d", static_cast<int>(static_cast<std::int16_t>(v)));
    std::fprintf(out, "\n\nmodes working:");
    // Modes are stored from 0 and shown from 1, so MData[0] prints as mode 1. The same array is
    // walked twice, and each mode lands in exactly one of the two lists.
    for (int m = 0; m < kModeCount; ++m)
        if (r.MData[static_cast<std::size_t>(m)].Work != 0) std::fprintf(out, " %d", m + 1);
    std::fprintf(out, "\nmodes not working:");
    for (int m = 0; m < kModeCount; ++m)
        if (r.MData[static_cast<std::size_t>(m)].Work == 0) std::fprintf(out, " %d", m + 1);
    const auto& edid = r.DDC_Data.DATA;
    const std::uint8_t want = edid::checksum_for(edid);
    if (edid::checksum_ok(edid))
        std::fprintf(out, "\n\nEDID checksum: ok (0x%02X)\n", edid[kEdidSize - 1]);
    else
        std::fprintf(out, "\n\nEDID checksum: wrong (0x%02X, should be 0x%02X)\n", edid[kEdidSize - 1], want);
    // The decoded text is printed even when the checksum is wrong, so a damaged block can still be
    // looked at.
    const edid::Decoded decoded = edid::decode(edid);
    edid::Image image;  // a model holds the base block alone
    std::copy(edid.begin(), edid.end(), image.base.begin());
    std::fprintf(out, "\nEDID:\n%s", edid::describe_text(decoded, edid::check(image)).c_str());
}

// Gives the values of show_text in a form for programs: what the table leaves blank or marks "-"
// becomes null here, and the two mode lists become one array with a works flag for each mode.
void show_json(std::FILE* out, const std::string& path, const SFD& r) {
    Json items = Json::array();
    for (int n = 0; n < kAdjItems; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const std::string title = item_title(n);
        Json item;
        item["item"] = n;
        // An item without a title gets null, so a reader can tell it from a real name without
        // testing for an empty string.
        item["title"] = title.empty() ? Json(nullptr) : Json(title);
        item["vcp"] = r.ADJ_Data[0][i];
        item["max"] = r.ADJ_Data[2][i];
        item["max_msb"] = r.ADJ_Data[1][i];
        item["stored"] = n < kSavedItems ? Json(r.SaveADJData[i]) : Json(nullptr);
        items.push_back(std::move(item));
    }
    Json geometry = Json::array();
    // Signed as in show_text, so 0xFFFE is -2 in both forms.
    for (const le16& v : r.Cal_Mnt[0]) geometry.push_back(static_cast<int>(static_cast<std::int16_t>(v)));
    Json modes = Json::array();
    for (int m = 0; m < kModeCount; ++m)
        modes.push_back(Json{{"mode", m + 1}, {"works", r.MData[static_cast<std::size_t>(m)].Work != 0}});
    const auto& edid = r.DDC_Data.DATA;
    Json record;
    record["file"] = path;
    record["items"] = std::move(items);
    record["geometry"] = std::move(geometry);
    record["modes"] = std::move(modes);
    // The stored and the computed checksum both appear, along with the raw block in hex, so a
    // reader can see a mismatch without working it out again.
    record["edid"] = Json{{"checksum_ok", edid::checksum_ok(edid)},
                          {"checksum", edid[kEdidSize - 1]},
                          {"expected_checksum", edid::checksum_for(edid)},
                          {"hex", hex_text(edid, HexCase::Lower)},
                          {"decoded", edid::to_json(edid)}};
    print_json(out, record);
}

}  // namespace

// The file is loaded and checked before anything is printed, so a bad file gives an error and no
// partial output.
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

// The exit status tells the result as well as the text: kExitOk when no field differs, kExitFailed
// when at least one does, and kExitUsage when a file cannot be loaded.
int cmd_model_diff(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    Image a{}, b{};
    std::string why;
    // The second file is not read once the first has failed, so why speaks of the first bad one.
    if (!load_model(args[0], a, why) || !load_model(args[1], b, why)) return command_error(io, kExitUsage, why);
    int differ = 0;
    // The comparison goes field by field, not byte by byte, so a field of several bytes gives one
    // line however many of its bytes differ, and the line can carry the field's name and values.
    for (const RecordField& f : record_fields()) {
        const std::size_t n = field_size(f.kind);
        if (std::equal(a.begin() + static_cast<std::ptrdiff_t>(f.offset), a.begin() + static_cast<std::ptrdiff_t>(f.offset + n),
                       b.begin() + static_cast<std::ptrdiff_t>(f.offset)))
            continue;
        ++differ;
        // The bracketed meaning and the values are temporary strings; they live until the fprintf
        // call ends, so their c_str pointers are good for this one statement only.
        std::fprintf(io.out, "%s%s: %s -> %s\n", f.name.c_str(), f.meaning.empty() ? "" : (" (" + f.meaning + ")").c_str(),
                     field_value(f, a).c_str(), field_value(f, b).c_str());
    }
    return differ == 0 ? kExitOk : kExitFailed;
}

// Every refusal comes before write_output, so a refused export leaves the target as it was.
int cmd_model_export_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    Image image{};
    std::string why;
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    if (!can_write_file(args[1], why)) return command_error(io, kExitUsage, why);
    // This stops swapped or mistaken arguments from putting a short EDID over a whole model,
    // including the source model itself. With --force the sign is still looked up but no longer
    // refuses.
    if (const std::string sign = model_file_sign(args[1]); !opts.force && !sign.empty())
        return command_error(io, kExitUsage,
                             args[1] + " is " + sign + ": the EDID would replace it (give --force to replace it)");
    const SFD r = record_of(image);
    // A warning only: the bytes go out unchanged and the status stays kExitOk. It goes to the
    // error stream so that it cannot mix with EDID bytes sent to standard output.
    if (!edid::checksum_ok(r.DDC_Data.DATA))
        std::fprintf(io.err, "iicadj: warning: the EDID in %s has a wrong checksum; exported as it is\n", args[0].c_str());
    if (!write_output(io, args[1], r.DDC_Data.DATA)) return command_error(io, kExitUsage, output_error(args[1]));
    return kExitOk;
}

// All checks and repairs work on copies in memory; the model file is touched only by replace_file
// near the end.
int cmd_model_import_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    Image image{};
    std::string why;
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    EdidInput input;
    if (!read_edid_input(io, args[1], input, why)) return command_error(io, kExitUsage, why);
    edid::Block edid = input.image.base;
    // When the gate says no, status carries the exit code it chose and nothing is saved.
    if (int status = kExitOk; !pass_edid_gate(io, edid_gate(edid), opts.force, args[1], "imported", status)) return status;
    if (!input.image.extensions.empty())
        std::fprintf(io.err, "iicadj: warning: %s: only the base block is imported (a model holds one block)\n",
                     args[1].c_str());
    if (const std::string ext = extension_refusal(edid); !ext.empty())
        std::fprintf(io.err, "iicadj: warning: %s: %s; edid write refuses it without --force\n", args[1].c_str(), ext.c_str());
    // The checksum is repaired after the gate has seen the block as it was given. The old byte is
    // kept first because fix_checksum overwrites it and the message shows both.
    if (!edid::checksum_ok(edid)) {
        const std::uint8_t old = edid[edid::kChecksumAt];
        edid::fix_checksum(edid);
        std::fprintf(io.err, "iicadj: warning: %s has a wrong EDID checksum (0x%02X); stored 0x%02X\n", args[1].c_str(), old,
                     edid[edid::kChecksumAt]);
    }
    // The journal entry takes its copy of the old image here, before the next line changes it;
    // built any later, before and after would be the same. The after bytes and the saved flag are
    // filled in below.
    journal::ModelSave record{args[0], {image.begin(), image.end()}, {}, false};
    // Only the EDID's bytes at kModelEdidOffset change; the rest of the record is written back as
    // it was read.
    std::copy(edid.begin(), edid.end(), image.begin() + static_cast<std::ptrdiff_t>(kModelEdidOffset));
    record.after.assign(image.begin(), image.end());
    record.saved = replace_file(args[0], image);
    // Recorded before the result is tested, so a failed save is journalled too, with saved false.
    journal::record_model_save(record);
    if (!record.saved) return command_error(io, kExitUsage, save_error("cannot save ", args[0]));
    return kExitOk;
}

namespace {

// The largest 32-bit value, 4294967295; it needs a long of 64 bits.
constexpr long kMaxSerial = 0xFFFFFFFFL;

// The changes the options ask for, or false with the reason.
bool changes_of(const AppOptions& opts, edid::Changes& c, std::string& why) {
    // Reused by each numeric option below; a value is read from it only after parse_number has
    // succeeded.
    long n = 0;
    if (!opts.edid_serial.empty()) {
        if (!parse_number(opts.edid_serial, 0, kMaxSerial, n)) {
            why = "bad --serial '" + opts.edid_serial + "' (a whole number 0-4294967295)";
            return false;
        }
        c.serial = static_cast<std::uint32_t>(n);
    }
    if (!opts.edid_product.empty()) {
        if (!parse_number(opts.edid_product, 0, kMaxSerial, n)) {
            why = "bad --product '" + opts.edid_product + "' (a whole number 0-65535)";
            return false;
        }
        c.product = static_cast<std::uint32_t>(n);
    }
    if (!opts.made.empty()) {
        const std::optional<line::Week> week = line::parse_week(opts.made, why, true);
        if (!week) return false;
        c.made = std::pair{week->week, week->year};
    }
    if (!opts.edid_model_year.empty()) {
        if (!parse_number(opts.edid_model_year, 0, 9999, n)) {
            why = "bad --model-year '" + opts.edid_model_year + "' (a year)";
            return false;
        }
        c.model_year = static_cast<int>(n);
    }
    if (!opts.edid_name.empty()) c.name = opts.edid_name;
    if (!opts.edid_serial_text.empty()) c.serial_text = opts.edid_serial_text;
    // This looks at the option bits, not at c, and comes last, so a bad value is reported before
    // this general message.
    if ((opts.command_options & kOptEdidFields) == 0) {
        why = "'model set-edid' needs at least one of --serial, --serial-text, --made, --model-year, --name, --product";
        return false;
    }
    return true;
}

}  // namespace

// The options are parsed before the model is opened, so a bad value is reported even when the file
// is also bad.
int cmd_model_set_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    edid::Changes changes;
    std::string why;
    if (!changes_of(opts, changes, why)) return command_error(io, kExitUsage, why);
    Image image{};
    if (!load_model(args[0], image, why)) return command_error(io, kExitUsage, why);
    edid::Block block{};
    // One position serves both the copy out and the copy back, so the block returns to where it
    // came from.
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(kModelEdidOffset);
    std::copy_n(at, edid::kBlockSize, block.begin());
    // The changes are applied to the separate block; a refusal returns before the copy back, so
    // neither the image nor the file changes.
    if (const edid::SetResult r = edid::apply(block, changes); !r)
        return command_error(io, kExitUsage, args[0] + ": nothing changed: " + r.reason);
    std::copy(block.begin(), block.end(), at);
    if (!replace_file(args[0], image)) return command_error(io, kExitUsage, "cannot save " + args[0]);
    // The check runs on the block as saved; what it finds is printed for information and does not
    // alter the exit status.
    print_problems(io.out, edid::check(block));
    return kExitOk;
}
