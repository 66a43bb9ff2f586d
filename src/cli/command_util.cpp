#include "cli/command_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bus/presence.h"
#include "platform/os/signals.h"
#include "bus/memory_frame.h"
#include "bus/transport.h"
#include "model/safe_file.h"
#include "platform/os/clock.h"
#include "platform/os/number_text.h"

namespace {
// Columns a progress line is padded to, and the number of blanks that wipe it; both uses must
// agree.
constexpr int kProgressWidth = 40;
}

int command_error(CommandIo& io, int status, const std::string& message) {
    // Wipes a pending progress line first, so the message starts in a clean first column. The
    // status is handed back so that a caller can report and return in one statement.
    command_progress_done(io);
    std::fprintf(io.err, "iicadj: %s\n", message.c_str());
    return status;
}

int interrupted_error(CommandIo& io, const std::string& message) {
    command_progress_done(io);
    set_signal_exit_note(message);
    return kExitFailed;
}

// Progress lines are padded with blanks rather than erased with a control sequence, so any
// terminal shows them right.
void command_progress(CommandIo& io, const std::string& text) {
    if (!io.progress) return;
    // The carriage return goes back to the first column without starting a new line. A text of 10
    // characters gets 30 blanks after it, which cover what a longer line before it left there.
    std::fprintf(io.err, "\r%-*s", kProgressWidth, text.c_str());
    std::fflush(io.err);
}

void command_progress_done(CommandIo& io) {
    if (!io.progress) return;
    // Blanks cover the line and the second carriage return leaves the cursor at its start for
    // whatever is printed next.
    std::fprintf(io.err, "\r%*s\r", kProgressWidth, "");
    std::fflush(io.err);
}

std::string bus_fault_line() {
    const BusFault fault = bus_fault();
    if (!fault.any()) return "";
    return (fault.kind == BusFault::kLineHeld ? "bus stuck: " : "") + fault.problem.line();
}

int bus_failure(CommandIo& io, const std::string& what) {
    const BusFault fault = bus_fault();
    // With no fault known to the transport, the caller's own words are all there is to say.
    // Otherwise the fault replaces them, and only one that makes the bus unusable gives kExitBus.
    if (!fault.any()) return command_error(io, kExitFailed, what);
    return command_error(io, fault.unusable() ? kExitBus : kExitFailed, bus_fault_line());
}

bool parse_byte(std::string_view text, std::uint8_t& out) {
    long value = 0;
    // ddcutil writes a hexadecimal value with a bare x as well ("x80").
    const bool bare_x = text.size() > 1 && (text[0] == 'x' || text[0] == 'X');
    const std::string_view digits = text.substr(bare_x ? 1 : 0);
    const bool hex_digits = std::all_of(digits.begin(), digits.end(),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (bare_x ? !hex_digits || !parse_number("0x" + std::string(digits), 0, 0xFF, value)
               : !parse_number(text, 0, 0xFF, value))
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool parse_vcp_code(std::string_view text, std::uint8_t& out) {
    long value = 0;
    if (!parse_hex(text, 0, 0xFF, value)) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool read_exact_file(const std::string& path, std::span<const std::size_t> sizes, std::vector<std::uint8_t>& bytes,
                     std::string& why) {
    // For sizes 128 and 256 the buffer holds 257 bytes. A file of 1000 bytes then reads as 257,
    // which matches neither size, so it is refused without being read whole.
    std::size_t largest = 0;
    for (std::size_t n : sizes) largest = std::max(largest, n);
    std::vector<std::uint8_t> buffer(largest + 1);  // one more, so an oversized file shows
    const long got = read_file_prefix(path, buffer.data(), buffer.size());
    if (got < 0) {
        // The failed read gives only a negative count, so the path is examined again to tell a
        // missing file from a directory or device and from a plain read error.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            why = "cannot open " + path + ": " + std::strerror(errno);
        else if (!S_ISREG(st.st_mode))
            why = path + " is not a regular file";
        else
            why = "cannot read " + path;
        return false;
    }
    const auto n = static_cast<std::size_t>(got);
    if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) {
        std::string allowed;
        for (std::size_t s : sizes) allowed += (allowed.empty() ? "" : " or ") + std::to_string(s);
        struct stat st {};
        // Up to the largest size, the count read is the true length. Above it the read stopped one
        // byte past the limit, so the length comes from stat, or is given as "more than" when stat
        // fails.
        const std::string size = n <= largest                        ? std::to_string(n)
                                 : ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size)
                                                                  : "more than " + std::to_string(largest);
        why = path + ": wrong size (" + size + " bytes; " + allowed + " wanted)";
        return false;
    }
    // The caller's vector is replaced only here, after every check, so a failure leaves it as it
    // was.
    buffer.resize(n);
    bytes = std::move(buffer);
    return true;
}

namespace {
// A character device or a pipe (/dev/null, /dev/stdout into a pipe) has no contents to replace:
// the bytes are written to it as it stands.
bool is_stream(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

bool write_stream(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, so the handle is not leaked. Closing also
    // flushes the buffer, and an error that shows only then still makes the result false.
    return std::fclose(f) == 0 && written;
}
}  // namespace

bool can_write_file(const std::string& path, std::string& why) {
    if (path == "-") return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Nothing is renamed over a stream, so the directory's permissions do not matter for it.
        if (is_stream(path)) return true;
        if (!S_ISREG(st.st_mode)) {
            why = path + " is not a regular file";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            why = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    // A path that does not exist yet arrives here too. Replacing by rename changes the directory,
    // so write and search permission on it are needed even when the file itself is writable. A
    // bare name such as out.bin has an empty parent, which stands for the current directory.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string dir = parent.empty() ? std::string(".") : parent.string();
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string save_error(const std::string& what, const std::string& path) {
    // Copied before save_refusal runs, as the calls made there may change errno.
    const int why = errno;  // from the step of the save that failed
    std::string refusal = save_refusal(path);
    if (refusal.empty() && why != 0) refusal = std::strerror(why);
    return what + path + (refusal.empty() ? "" : ": " + refusal);
}

std::string output_error(const std::string& path) {
    if (path != "-") return save_error("cannot write ", path);
    const int why = errno;  // from the write or flush that just failed
    return std::string("cannot write standard output") + (why != 0 ? std::string(": ") + std::strerror(why) : "");
}

bool write_output(CommandIo& io, const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path == "-") {
        // Cleared so that a failure which sets no errno is not explained with the reason of some
        // earlier call.
        errno = 0;
        return std::fwrite(bytes.data(), 1, bytes.size(), io.out) == bytes.size() && std::fflush(io.out) == 0;
    }
    // Renaming a file over a device or pipe would put a regular file in its place.
    if (is_stream(path)) return write_stream(path, bytes);
    return replace_file(path, bytes);
}

int emit_bytes(const AppOptions& opts, CommandIo& io, std::span<const std::uint8_t> bytes) {
    const std::string path = opts.output.empty() ? "-" : opts.output;
    if (!write_output(io, path, bytes)) {
        // A reader that closed the pipe early, as head does, ends the command without an error
        // line and with a status of its own.
        if (path == "-" && errno == EPIPE) return kExitClosedPipe;
        return command_error(io, kExitUsage, output_error(path));
    }
    return kExitOk;
}

bool parse_block(std::string_view text, std::uint8_t& block) {
    // Blocks are written with both digits: A8, AA, AC, AE (0x allowed in front).
    const std::string_view digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
    long value = 0;
    // The prefix is stripped only to count digits; the parser gets the full text. So A8 and 0xA8
    // pass this test, while 8 and 0x8 do not.
    if (digits.size() != 2 || !parse_hex(text, 0, 0xFF, value)) return false;
    // Being a byte is not enough: the value must be one of the EEPROM's block addresses, and block
    // is set only on a match.
    for (int n = 0; n < kEepromBlocks; ++n)
        if (value == eeprom_block(n)) {
            block = eeprom_block(n);
            return true;
        }
    return false;
}

std::string hex_grid(std::span<const std::uint8_t> bytes, unsigned first_offset) {
    constexpr std::size_t kRow = 16;
    std::string out = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    char cell[8];
    for (std::size_t row = 0; row < bytes.size(); row += kRow) {
        // The label is kept to two digits, so offsets wrap at 256: a first offset of 0xf0 labels
        // the rows f0, 00, 10.
        std::snprintf(cell, sizeof cell, "%02x: ", static_cast<unsigned>(first_offset + row) & 0xFFu);
        out += cell;
        std::string text;
        for (std::size_t i = row; i < row + kRow; ++i) {
            if (i < bytes.size()) {
                std::snprintf(cell, sizeof cell, "%02x ", bytes[i]);
                out += cell;
                const std::uint8_t b = bytes[i];
                // Bytes outside 0x20 to 0x7e show as a dot, so control characters never reach the
                // terminal.
                text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
            } else {
                // A missing byte takes the same three columns as a printed one, which keeps the
                // text column aligned. With 20 bytes, the second row has 4 cells and 12 blank
                // ones.
                out += "   ";
            }
        }
        out += "   ";
        out += text;
        out += '\n';
    }
    return out;
}

int checked_output(std::FILE* out, std::FILE* err, int status) {
    // Output longer than the stream's buffer has met its error already, at a write: that
    // write's reason stands, as a flush with nothing left to send would give none.
    const int earlier = std::ferror(out) != 0 ? errno : 0;
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    // The stream's error flag stays set after a failed write, so a flush that succeeds does not
    // prove that all the text got out.
    if (flushed && std::ferror(out) == 0) return status;
    return output_lost(err, errno != 0 ? errno : earlier, status);
}

int put_whole(std::FILE* out, std::FILE* err, std::string_view text, int status) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return status;
    return output_lost(err, errno, status);
}

int output_lost(std::FILE* err, int why, int status) {
    // The order of these tests matters. A closed pipe comes first and outranks even a usage error;
    // then a status of kExitUsage passes through without a second line, as its error has been
    // printed.
    if (why == EPIPE || status == kExitClosedPipe) return kExitClosedPipe;  // as SIGPIPE ends it: silently
    if (status == kExitUsage) return status;
    std::fprintf(err, "iicadj: cannot write standard output%s%s\n", why != 0 ? ": " : "",
                 why != 0 ? std::strerror(why) : "");
    return kExitUsage;
}
