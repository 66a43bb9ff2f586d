/*
 * Reads an EDID block from a file or standard input and decides whether a block may be written.
 * The input's length alone tells a bare block from a model image, and either way exactly one block
 * is copied out for the caller. The refusal is judged on a corrected copy, so the caller's block
 * keeps the checksum it came with.
 */
#include "cli/edid_input.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "cli/command_util.h"
#include "edid/decode.h"
#include "model/sfd.h"

namespace {


// Standard input to its end, but no more than one byte past `largest`, so an oversized
// stream shows without being read whole.
bool read_stream(std::FILE* in, std::size_t largest, std::vector<std::uint8_t>& bytes) {
    // For a limit of 1253 the buffer holds 1254 bytes, so a stream that fills it is known to be
    // too long.
    bytes.assign(largest + 1, 0);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, in);
        if (n == 0) break;
        got += n;
    }
    // fread returns 0 at the end and on a failure alike; ferror tells the two apart.
    if (std::ferror(in) != 0) return false;
    bytes.resize(got);
    return true;
}

}  // namespace

bool read_edid_input(CommandIo& io, const std::string& path, edid::Block& block, std::string& why) {
    const std::array<std::size_t, 2> sizes{edid::kBlockSize, kSfdSize};
    std::vector<std::uint8_t> bytes;
    if (path == "-") {
        if (!read_stream(io.in, kSfdSize, bytes)) {
            why = "cannot read standard input";
            return false;
        }
        if (std::find(sizes.begin(), sizes.end(), bytes.size()) == sizes.end()) {
            why = "standard input: wrong size (" + (bytes.size() > kSfdSize ? "more than " + std::to_string(kSfdSize)
                                                                            : std::to_string(bytes.size())) +
                  " bytes; 128 or 1253 wanted)";
            return false;
        }
    } else if (!read_exact_file(path, sizes, bytes, why)) {
        return false;
    }
    // The size has been checked by now, so whatever is not 1253 bytes is a bare block, copied from
    // 0.
    const std::size_t at = bytes.size() == kSfdSize ? kModelEdidOffset : 0;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), edid::kBlockSize, block.begin());
    return true;
}

std::string edid_refusal(edid::BlockView block) {
    // Judged as it will be written: with its checksum made right.
    edid::Block fixed;
    std::copy(block.begin(), block.end(), fixed.begin());
    edid::fix_checksum(fixed);
    // Warnings do not refuse a block, and the first error found is the whole answer.
    for (const edid::Problem& p : edid::check(fixed))
        if (p.severity == edid::Severity::error) return p.text;
    return {};
}

void print_problems(std::FILE* out, const std::vector<edid::Problem>& problems) {
    for (const edid::Problem& p : problems) std::fprintf(out, "%s: %s\n", edid::severity_name(p.severity), p.text.c_str());
}
