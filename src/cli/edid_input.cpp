/*
 * Turns a file or standard input into an EDID image and decides whether a block may be written or
 * imported. read_edid_input gets the bytes, converts hex text to binary, then tells a model file
 * from plain blocks by its size. edid_gate sorts the errors the checks find into fatal and
 * forceable ones, and pass_edid_gate turns that verdict into a refusal or into warnings. Findings
 * below error severity do not close the gate.
 */
#include "cli/edid_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "cli/command_util.h"
#include "edid/decode.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "model/sfd.h"

namespace {

// Far above any dump of 256 blocks, xrandr --verbose's whole listing included.
constexpr std::size_t kMaxInput = 1u << 20;

// Standard input to its end, but no more than one byte past `largest`, so an oversized
// stream shows without being read whole.
bool read_stream(std::FILE* in, std::size_t largest, std::vector<std::uint8_t>& bytes) {
    // The one extra byte is the sign of too much input: read_edid_input refuses a size above the
    // limit.
    bytes.assign(largest + 1, 0);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, in);
        if (n == 0) break;
        got += n;
    }
    // fread gives 0 both at the end of the input and on an error; ferror tells the two apart.
    if (std::ferror(in) != 0) return false;
    bytes.resize(got);
    return true;
}

bool read_file(const std::string& path, std::size_t largest, std::vector<std::uint8_t>& bytes, std::string& why) {
    bytes.assign(largest + 1, 0);
    const long got = read_file_prefix(path, bytes.data(), bytes.size());
    if (got >= 0) {
        bytes.resize(static_cast<std::size_t>(got));
        return true;
    }
    struct stat st {};
    // stat is called only to word the failure, so errno here belongs to this call and not to the
    // failed read.
    if (::stat(path.c_str(), &st) != 0) why = "cannot open " + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = path + " is not a regular file";
    else why = "cannot read " + path;
    return false;
}

bool named_model(const std::string& path) {
    return path.size() >= kExtensionLength &&
           same_name_ignoring_case(std::string_view(path).substr(path.size() - kExtensionLength), kModelExtension);
}

std::string blocks_text(unsigned n) { return std::to_string(n) + " extension block" + (n == 1 ? "" : "s"); }

}  // namespace

bool read_edid_input(CommandIo& io, const std::string& path, EdidInput& input, std::string& why) {
    const std::string label = path == "-" ? "standard input" : path;
    std::vector<std::uint8_t> bytes;
    if (path == "-") {
        if (!read_stream(io.in, kMaxInput, bytes)) {
            why = "cannot read standard input";
            return false;
        }
    } else if (!read_file(path, kMaxInput, bytes, why)) {
        return false;
    }
    if (bytes.size() > kMaxInput) {
        why = label + ": more than " + std::to_string(kMaxInput) + " bytes, too many for an EDID or its hex text";
        return false;
    }
    input = EdidInput{};
    // Empty input counts as binary and goes on to the size checks.
    input.text = !bytes.empty() && edid::is_text(bytes);
    if (input.text) {
        std::vector<std::uint8_t> parsed;
        if (!edid::bytes_of_hex_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), parsed,
                                     why)) {
            why = label + ": " + why;
            return false;
        }
        bytes = std::move(parsed);
    }
    // Size alone marks a model file, whatever its name, and hex text is measured after its
    // conversion.
    input.model = bytes.size() == kSfdSize;
    // A model name promises a model file, so 128 bytes in X.SFD are refused here although they
    // would make one block.
    if (named_model(path) && !input.model) {
        why = label + ": wrong size (" + std::to_string(bytes.size()) + " bytes; a model file is " +
              std::to_string(kSfdSize) + ")";
        return false;
    }
    if (input.model) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(kModelEdidOffset), edid::kBlockSize, input.image.base.begin());
        return true;
    }
    if (!edid::image_of(bytes, input.image, why)) {
        why = label + ": wrong size (" + why + ", or a model file of " + std::to_string(kSfdSize) + ")";
        return false;
    }
    return true;
}

EdidGate edid_gate(edid::BlockView block) {
    EdidGate gate;
    // Judged as it will be written: with its checksum made right.
    edid::Block fixed;
    std::copy(block.begin(), block.end(), fixed.begin());
    edid::fix_checksum(fixed);
    const edid::Decoded decoded = edid::decode(fixed);
    for (const edid::Problem& p : edid::check(fixed, decoded)) {
        if (p.severity != edid::Severity::error) continue;
        // Fatal errors are recognised by how their text begins, so rewording those messages in the
        // checks would turn them into forceable ones. The decoded header and version must agree
        // with the text as well.
        const bool no_edid = (!decoded.header_ok && p.text.starts_with("No EDID header")) ||
                             (decoded.version.major != 1 && p.text.starts_with("Version "));
        // Only the first fatal text is kept; one is enough to refuse the block.
        if (no_edid && gate.fatal.empty()) gate.fatal = p.text;
        else if (!no_edid) gate.forceable.push_back(p.text);
    }
    return gate;
}

std::string extension_refusal(edid::BlockView block) {
    const unsigned announced = block[edid::kExtensionsAt];
    if (announced == 0) return {};
    return "the block announces " + blocks_text(announced) +
           ", but this monitor holds the base block only (a PC would read 0xFF bytes in the extension's place)";
}

bool pass_edid_gate(CommandIo& io, const EdidGate& gate, bool force, const std::string& file, const char* done,
                    int& status) {
    // Fatal reasons are settled first, because force makes no difference to them. status is
    // written only on a refusal.
    if (!gate.fatal.empty()) {
        status = command_error(io, kExitUsage,
                               file + ": not " + done + ": " + gate.fatal + (force ? " (--force does not pass it)" : ""));
        return false;
    }
    if (gate.forceable.empty()) return true;
    // The hint's verb follows from done: "written" gives "writes", and another word gives
    // "imports".
    if (!force) {
        std::string reasons;
        for (const std::string& r : gate.forceable) reasons += (reasons.empty() ? "" : "; ") + r;
        status = command_error(io, kExitUsage, file + ": not " + done + ": " + reasons + " (--force " +
                                                   (std::string(done) == "written" ? "writes" : "imports") + " it)");
        return false;
    }
    for (const std::string& r : gate.forceable)
        std::fprintf(io.err, "iicadj: warning: %s: %s; %s because of --force\n", file.c_str(), r.c_str(), done);
    return true;
}

void print_problems(std::FILE* out, const std::vector<edid::Problem>& problems) {
    for (const edid::Problem& p : problems) std::fprintf(out, "%s: %s\n", edid::severity_name(p.severity), p.text.c_str());
}
