// EEPROM and EDID commands: dump, backup, restore, edid read, edid write. They run the
// transfer loops of the screens, so the frames, waits and checksums are the same.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/edid_ddc.h"
#include "bus/memory_frame.h"
#include "eeprom/block_write.h"
#include "cli/edid_input.h"
#include "edid/block.h"
#include "bus/transport.h"
#include "eeprom/transfer.h"
#include "journal/journal.h"
#include "model/names.h"
#include "model/sfd.h"
#include "platform/os/signals.h"
#include "platform/os/number_text.h"

namespace {

constexpr std::size_t kImageSize = kEepromBlocks * kEepromBlockSize;  // a backup image: A8, AA, AC, AE
constexpr int kReadsPerBlock = kEepromBlockSize / kEepromReadSize;

using Block = std::array<std::uint8_t, kEepromBlockSize>;

struct Blocks {
    std::vector<std::uint8_t> list;  // device bytes, in image order
};

// The blocks a --block option names; "all" (or no option, when allowed) is all four.
bool blocks_of(const AppOptions& opts, bool all_allowed, Blocks& out, std::string& why) {
    out.list.clear();
    if (opts.block.empty() || (all_allowed && (opts.block == "all" || opts.block == "ALL"))) {
        for (int n = 0; n < kEepromBlocks; ++n) out.list.push_back(eeprom_block(n));
        return true;
    }
    std::uint8_t b = 0;
    if (!parse_block(opts.block, b)) {
        why = "bad --block '" + opts.block + "' (A8, AA, AC, AE" + (all_allowed ? " or all)" : ")");
        return false;
    }
    out.list.push_back(b);
    return true;
}

// Progress of a transfer of `total` steps, on the terminal only.
struct Progress {
    CommandIo& io;
    int total;
    int done = 0;
    void step(const std::string& what) { command_progress(io, what + " (" + std::to_string(++done) + "/" + std::to_string(total) + ")"); }
};

// One block, both halves. Returns the bytes of the requests the display refused.
int read_block(std::uint8_t block, Block& out, Progress& progress) {
    int refused = 0;
    for (int half = 0; half < kReadsPerBlock; ++half) {
        const auto address = static_cast<std::uint8_t>(half * kEepromReadSize);
        progress.step("reading " + hex2(block) + ":" + hex2(address));
        std::span<std::uint8_t, kEepromReadSize> part(out.data() + address, kEepromReadSize);
        refused += read_eeprom(block, address, part);
    }
    return refused;
}

// Reads the blocks in order into image. False (with the error said) when a request was refused.
bool read_blocks(const Blocks& blocks, std::vector<std::uint8_t>& image, Progress& progress, std::string& why) {
    image.assign(blocks.list.size() * kEepromBlockSize, 0);
    for (std::size_t k = 0; k < blocks.list.size(); ++k) {
        Block b{};
        if (read_block(blocks.list[k], b, progress) != 0) {
            why = "the display did not answer the read of block " + hex2(blocks.list[k]);
            return false;
        }
        std::copy(b.begin(), b.end(), image.begin() + static_cast<std::ptrdiff_t>(k * kEepromBlockSize));
    }
    return true;
}

// What an EDID write leaves the monitor holding, from its read-back.
std::string edid_held_text(int mismatches) {
    if (mismatches == 0) return "the EDID written and verified";
    return "the EDID written, " + std::to_string(mismatches) + " bytes read back different";
}

// What the display refused of a write, said before any count of bytes that differ: a
// refused frame is the display's no, not the EEPROM's.
std::string refused_frames_text(int refused, int frames) {
    if (refused == 0) return "";
    return "; the display refused " + std::to_string(refused) + " of " + std::to_string(frames) + " write frames";
}

int no_display(CommandIo& io) { return bus_failure(io, "no display answers on the bus"); }

constexpr std::array<std::uint8_t, 8> kEdidHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::uint8_t kErasedByte = 0xFF;

// Lists each byte that read back different: "AE:85 wrote 12 read ED". Returns their count.
int report_differences(CommandIo& io, const Blocks& blocks, std::size_t first_offset,
                       std::span<const std::uint8_t> wrote, std::span<const std::uint8_t> read) {
    int differ = 0;
    for (std::size_t i = 0; i < wrote.size(); ++i) {
        if (wrote[i] == read[i]) continue;
        ++differ;
        const std::size_t at = first_offset + i;
        std::fprintf(io.out, "%s:%s wrote %s read %s\n", hex2(blocks.list[at / kEepromBlockSize]).c_str(),
                     hex2(static_cast<unsigned>(at % kEepromBlockSize)).c_str(), hex2(wrote[i]).c_str(),
                     hex2(read[i]).c_str());
    }
    return differ;
}

bool is_terminal(std::FILE* f) { return ::isatty(::fileno(f)) == 1; }

}  // namespace

int cmd_eeprom_dump(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    Blocks blocks;
    std::string why;
    if (!blocks_of(opts, true, blocks, why)) return command_error(io, kExitUsage, why);
    const std::string format = opts.format.empty() ? "hex" : opts.format;
    if (format != "hex" && format != "bin") return command_error(io, kExitUsage, "bad --format '" + format + "' (hex or bin)");
    if (!opts.output.empty() && !can_write_file(opts.output, why)) return command_error(io, kExitUsage, why);
    if (!wait_for_display()) return no_display(io);

    Progress progress{io, static_cast<int>(blocks.list.size()) * kReadsPerBlock};
    std::vector<std::uint8_t> image;
    if (!read_blocks(blocks, image, progress, why)) return bus_failure(io, why);
    command_progress_done(io);
    if (format == "bin") return emit_bytes(opts, io, image);
    std::string text;
    for (std::size_t k = 0; k < blocks.list.size(); ++k) {
        if (k != 0) text += "\n";
        text += "block " + hex2(blocks.list[k]) + "\n";
        text += hex_grid(std::span(image).subspan(k * kEepromBlockSize, kEepromBlockSize), 0);
    }
    return emit_bytes(opts, io, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

int cmd_eeprom_backup(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    const std::string& file = args[0];
    std::string why;
    if (!can_write_file(file, why)) return command_error(io, kExitUsage, why);
    if (!wait_for_display()) return no_display(io);

    // Read twice: on a marginal bus the two passes differ, and such an image is no backup.
    Blocks blocks;
    blocks_of(AppOptions{}, true, blocks, why);  // a backup is always the whole EEPROM
    Progress progress{io, 2 * kEepromBlocks * kReadsPerBlock};
    std::vector<std::uint8_t> first, second;
    if (!read_blocks(blocks, first, progress, why) || !read_blocks(blocks, second, progress, why)) {
        journal::record_backup({file, {}, journal::Outcome::Refused});
        return bus_failure(io, why);
    }
    command_progress_done(io);
    int differ = 0;
    std::size_t first_at = 0;
    for (std::size_t i = kImageSize; i-- > 0;)
        if (first[i] != second[i]) {
            ++differ;
            first_at = i;
        }
    if (differ != 0) journal::record_backup({file, {}, journal::Outcome::Failed});
    if (differ != 0)
        return command_error(io, kExitFailed,
                             "two reads of the EEPROM differ in " + std::to_string(differ) + " bytes (first at " +
                                 hex2(blocks.list[first_at / kEepromBlockSize]) + ":" +
                                 hex2(static_cast<unsigned>(first_at % kEepromBlockSize)) +
                                 "): the bus is not reliable; nothing saved");
    if (!write_output(io, file, first)) return command_error(io, kExitUsage, output_error(file));
    journal::record_backup({file, first, journal::Outcome::Ok});
    // An image sent to standard output is all that goes there; the note then goes to stderr.
    std::fprintf(file == "-" ? io.err : io.out, "saved blocks A8 AA AC AE (%zu bytes) to %s\n", kImageSize,
                 file == "-" ? "standard output" : file.c_str());
    // An erased EEPROM is a true backup, but the same bytes come from a bus nobody drives.
    if (std::all_of(first.begin(), first.end(), [](std::uint8_t b) { return b == kErasedByte; }))
        std::fprintf(io.err, "iicadj: note: every byte is FF: the EEPROM is erased\n");
    return kExitOk;
}

int cmd_eeprom_restore(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    Blocks blocks;
    std::string why;
    if (!blocks_of(opts, false, blocks, why)) return command_error(io, kExitUsage, why);
    const std::size_t want = blocks.list.size() * kEepromBlockSize;
    std::vector<std::uint8_t> image;
    const std::array<std::size_t, 1> sizes{want};
    if (!read_exact_file(args[0], sizes, image, why)) return command_error(io, kExitUsage, why);
    if (!wait_for_display()) return no_display(io);

    Progress progress{io, static_cast<int>(blocks.list.size()) * (kEepromBlockSize / kMemoryWriteChunk + kReadsPerBlock)};
    const auto step = [&](const char* what) {
        return [&progress, what](std::uint8_t block, std::uint8_t address) {
            progress.step(std::string(what) + " " + hex2(block) + ":" + hex2(address));
        };
    };
    const BlockImage what{blocks.list, image};
    // A terminating signal from here on waits for the frame in progress; the run then stops,
    // reads back what it wrote and says what the monitor holds before the program ends with
    // the signal's status.
    const SignalDeferral unit;
    journal::WriteIntent intent{journal::WriteKind::EepromRestore, args[0], "", image, {}};
    for (std::uint8_t b : blocks.list) intent.blocks.push_back(b);
    const journal::WriteTicket ticket = journal::begin_write(intent);
    if (ticket.refused) return command_error(io, kExitUsage, journal::refused_line(ticket));
    const BlockWriteRun run = write_blocks(what, step("writing"));
    // An adapter that went away takes no more frames: say how many never went out.
    if (run.bus_gone) {
        journal::end_write(ticket, {journal::Outcome::Refused, 0, run.refused});
        const BusFault fault = bus_fault();
        const std::size_t frames = want / kMemoryWriteChunk;
        const std::string left = std::to_string(frames - run.written / kMemoryWriteChunk) + " frames not written";
        return command_error(io, kExitBus, BusProblem{fault.problem.what + " (" + left + ")", fault.problem.remedy, ""}.line());
    }
    std::vector<std::uint8_t> back;
    const int unanswered = read_blocks_back(blocks.list, run.written, back, step("reading"));
    command_progress_done(io);
    const bool interrupted = deferred_signal() != 0;
    if (unanswered >= 0) {
        journal::end_write(ticket, {journal::Outcome::Refused, 0, run.refused});
        const std::string unread = "the display did not answer the read of block " +
                                   hex2(blocks.list[static_cast<std::size_t>(unanswered)]);
        if (interrupted)
            return interrupted_error(io, "interrupted: " + written_report(what, run.written, {}, "written") + " (" + unread +
                                     "); run the restore again");
        if (bus_fault().any()) return bus_failure(io, unread);
        return command_error(io, kExitFailed, unread + "; nothing verified" +
                                                  refused_frames_text(run.refused_frames, static_cast<int>(want / kMemoryWriteChunk)));
    }
    const auto sent = std::span<const std::uint8_t>(image).first(run.written);
    const int differ = report_differences(io, blocks, 0, sent, std::span<const std::uint8_t>(back).first(run.written));
    journal::end_write(ticket, {differ == 0 && !run.stopped ? journal::Outcome::Ok
                                : run.refused != 0          ? journal::Outcome::Refused
                                                            : journal::Outcome::Failed,
                                differ, run.refused});
    if (interrupted) {
        std::string message = "interrupted: " + written_report(what, run.written, back, "written");
        if (run.stopped || differ != 0) message += "; run the restore again";
        return interrupted_error(io, message);
    }
    if (differ != 0) {
        std::string message = "verify failed: " + std::to_string(differ) + " of " + std::to_string(want) +
                              " bytes differ" +
                              refused_frames_text(run.refused_frames, static_cast<int>(want / kMemoryWriteChunk));
        if (run.refused_frames == 0 && no_frame_took(image, back, want)) message += std::string("; ") + kWriteProtectedHint;
        return command_error(io, kExitFailed, message);
    }
    std::fprintf(io.out, "restored and verified %zu bytes\n", want);
    return kExitOk;
}

// The EDID as a PC reads it: every block the port gives, from offset 0.
int edid_read_over_ddc(const AppOptions& opts, CommandIo& io) {
    DdcEdid edid;
    int status = kExitOk;
    if (!read_edid_over_ddc(io, edid, status)) return status;
    if (opts.output.empty() && is_terminal(io.out)) {
        std::fputs(hex_grid(edid.bytes, 0).c_str(), io.out);
        return status;
    }
    return std::max(status, emit_bytes(opts, io, edid.bytes));
}

int cmd_edid_read(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    std::string why;
    if (!opts.output.empty() && !can_write_file(opts.output, why)) return command_error(io, kExitUsage, why);
    if (opts.ddc) return edid_read_over_ddc(opts, io);
    if (!wait_for_display()) return no_display(io);
    Edid edid{};
    if (read_eeprom(kEdidBlock, kEdidOffset, edid) != 0)
        return bus_failure(io, "the display did not answer the read of the EDID");
    if (!std::equal(kEdidHeader.begin(), kEdidHeader.end(), edid.begin()))
        std::fprintf(io.err, "iicadj: warning: the EDID's header is not 00 FF FF FF FF FF FF 00\n");
    if (!edid::checksum_ok(edid)) std::fprintf(io.err, "iicadj: warning: the EDID's checksum is wrong\n");
    if (opts.output.empty() && is_terminal(io.out)) {
        const std::string text = hex_grid(edid, kEdidOffset);
        std::fputs(text.c_str(), io.out);
        return kExitOk;
    }
    return emit_bytes(opts, io, edid);
}

int cmd_edid_write(const AppOptions& opts, const CommandArgs& args, CommandIo& io) {
    const std::string& file = args[0];
    EdidInput input;
    std::string why;
    if (!read_edid_input(io, file, input, why)) return command_error(io, kExitUsage, why);
    const bool model = input.model;
    Edid edid{};
    std::copy(input.image.base.begin(), input.image.base.end(), edid.begin());
    // A block a PC's driver would reject or misread goes into no monitor unless asked for;
    // one that is no EDID at all goes into none.
    EdidGate gate = edid_gate(edid);
    if (const std::string ext = extension_refusal(edid); !ext.empty()) gate.forceable.push_back(ext);
    if (int status = kExitOk; !pass_edid_gate(io, gate, opts.force, file, "written", status)) return status;
    if (!input.image.extensions.empty())
        std::fprintf(io.err, "iicadj: warning: %s: only the base block is written (this monitor holds one block)\n",
                     file.c_str());
    if (!edid::checksum_ok(edid)) {
        if (model) {
            // The model's block goes out as it is, as the screen sends it.
            std::fprintf(io.err, "iicadj: warning: the model's EDID checksum is wrong; written as it is\n");
        } else {
            const std::uint8_t old = edid[kEdidSize - 1];
            edid::fix_checksum(edid);
            std::fprintf(io.err, "iicadj: warning: %s has a wrong EDID checksum (0x%02X); writing 0x%02X\n",
                         file.c_str(), old, edid[kEdidSize - 1]);
        }
    }
    if (!wait_for_display()) return no_display(io);
    command_progress(io, "writing the EDID");
    Edid back{};
    // A terminating signal waits for the whole EDID and its read-back, which say what the
    // monitor holds; the program then ends with the signal's status.
    const SignalDeferral unit;
    const EdidWriteCheck check = write_and_check_edid(edid, back, {}, {}, file);
    const int mismatches = check.mismatches;
    command_progress_done(io);
    if (check.not_started)
        return command_error(io, kExitUsage, journal::refused_line({"", true, journal::last_refusal()}));
    if (mismatches != 0 && bus_fault().any()) return bus_failure(io, "");
    if (!check.read_back && deferred_signal() == 0)
        return command_error(io, kExitFailed, "the display did not answer the read of the EDID; nothing verified" +
                                                  refused_frames_text(check.refused_frames, kEdidFrames));
    if (mismatches != 0) {
        Blocks blocks{{kEdidBlock}};
        report_differences(io, blocks, kEdidOffset, edid, back);
    }
    if (deferred_signal() != 0)
        return interrupted_error(io, "interrupted: " + edid_held_text(mismatches) + (mismatches != 0 ? "; write it again" : ""));
    if (mismatches != 0) {
        std::string message = "verify failed: Error bytes = " + std::to_string(mismatches) +
                              refused_frames_text(check.refused_frames, kEdidFrames);
        if (check.write_protected(edid, back)) message += std::string("; ") + kWriteProtectedHint;
        return command_error(io, kExitFailed, message);
    }
    std::fprintf(io.out, "EDID written and verified (%d bytes)\n", kEdidSize);
    return kExitOk;
}
