/*
 * Keeps a simulated monitor's VCP values and EEPROM in a text file between runs. The path is first
 * resolved and checked for later saves; loading then reads the whole file under a size limit and
 * parses it, and saving formats the monitor into the same line format and hands the text over to
 * be written through a temporary file. Parsing changes the monitor only once every line has been
 * accepted. Failures come back as a message that begins with the path.
 */
#include "sim/monitor_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <sstream>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/unique_fd.h"

namespace {
// Must divide the block size evenly, or the writer's last line of a block would run into the next
// one. The parser takes lines of other lengths too.
constexpr int kBytesPerLine = 16;

// Four digits at most keep the value within 0xFFFF, so it cannot overflow: "1F" gives 1 * 16 + 15
// = 31. A 0x prefix is refused, and out is written only on success.
bool parse_hex(const std::string& token, unsigned max, unsigned& out) {
    if (token.empty() || token.size() > 4) return false;
    unsigned value = 0;
    for (char c : token) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    if (value > max) return false;
    out = value;
    return true;
}

std::string reason(const std::string& path, const char* what) { return path + ": " + what; }

std::string directory_of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, and its directory is the current one.
    return dir.empty() ? std::string(".") : dir;
}

// Whether a new file can be made where the saves will make their temporary files: makes one
// and removes it again.
bool can_create_in(const std::string& dir, std::string& why) {
    std::string pattern = (std::filesystem::path(dir) / ".iicadj-state-check.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) {
        why = std::strerror(errno);
        return false;
    }
    ::unlink(name.data());
    return true;
}

// realpath allocates its result with malloc, so it has to go back through free rather than delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

// Returns the path to use for loading and saving, or an empty string with error set. Messages name
// the path as it was given, even when a link led elsewhere.
std::string prepare_monitor_state(const std::string& given, std::string& error) {
    std::string path = given;
    struct stat st {};
    if (::lstat(given.c_str(), &st) != 0) {
        // A file that does not exist yet is fine: it skips the checks on the file and goes on to
        // the directory check.
        if (errno != ENOENT) {
            error = reason(given, std::strerror(errno));
            return {};
        }
    } else {
        if (S_ISLNK(st.st_mode)) {
            // Saves replace the file the link leads to, so the link stays a link.
            std::unique_ptr<char, FreeDeleter> real(::realpath(given.c_str(), nullptr));
            if (!real) {
                error = reason(given, "a symbolic link to a file that does not exist");
                return {};
            }
            path = real.get();
            // So far st describes the link itself; the checks below need the type and mode of its
            // target.
            if (::stat(path.c_str(), &st) != 0) {
                error = reason(given, std::strerror(errno));
                return {};
            }
        }
        if (S_ISDIR(st.st_mode)) {
            error = reason(given, "is a directory, not a monitor state file");
            return {};
        }
        if (!S_ISREG(st.st_mode)) {
            error = reason(given, "is not a regular file");
            return {};
        }
        // The mode bits are tested as well because access lets root write to a file that has no
        // write permission at all.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
            error = reason(given, "cannot be written (read-only)");
            return {};
        }
    }
    // Uses the resolved path, so for a link this is the directory of its target.
    const std::string dir = directory_of(path);
    if (std::string why; !can_create_in(dir, why)) {
        error = reason(given, ("cannot be saved: no new file can be made in " + dir + " (" + why + ")").c_str());
        return {};
    }
    return path;
}

// Works on copies, so a bad line leaves the monitor as it was. EEPROM cells that no line names
// keep their present value, while VCP codes that no line names become unset. If a code or cell
// appears twice, the later one wins.
bool parse_monitor_state(std::string_view text, const std::string& where, SimMonitor& monitor, std::string& error) {
    Eeprom eeprom = monitor.eeprom();
    std::array<int, sim::kVcpCodes> vcp;
    vcp.fill(sim::kVcpUnset);
    std::istringstream in{std::string(text)};
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::istringstream words(line);
        std::string kind;
        // Blank lines and lines whose first word starts with # are skipped, but still counted for
        // the error message.
        if (!(words >> kind) || kind[0] == '#') continue;
        auto bad = [&] {
            error = where + ":" + std::to_string(line_no) + ": not a monitor state line";
            return false;
        };
        std::string a, b;
        unsigned x = 0, y = 0;
        if (kind == "vcp") {
            if (!(words >> a >> b) || !parse_hex(a, 0xFF, x) || !parse_hex(b, 0xFFFF, y)) return bad();
            // At most 0xFFFF, so a stored value can never be taken for the unset mark of -1.
            vcp[x] = static_cast<int>(y);
        } else if (kind == "eeprom") {
            if (!(words >> a >> b) || !parse_hex(a, 0xFF, x) || !parse_hex(b, 0xFF, y)) return bad();
            const int block = sim::block_index(static_cast<std::uint8_t>(x));
            if (block < 0) return bad();
            std::string byte;
            unsigned offset = y;
            while (words >> byte) {
                unsigned v = 0;
                // Unlike a write frame, a line does not wrap within its block: one that starts at
                // F8 may hold eight bytes, and a ninth makes it invalid.
                if (!parse_hex(byte, 0xFF, v) || offset >= sim::kBlockSize) return bad();
                eeprom[static_cast<std::size_t>(block * sim::kBlockSize) + offset++] = static_cast<std::uint8_t>(v);
            }
        } else {
            return bad();
        }
    }
    // Assigning through the references bypasses the change callback, so loading does not report a
    // change.
    monitor.eeprom() = eeprom;
    monitor.vcp_values() = vcp;
    return true;
}

bool load_monitor_state(const std::string& path, SimMonitor& monitor, std::string& error) {
    // Non-blocking, so a FIFO cannot hold the start-up; it is refused as not a regular file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // No file yet counts as success, and the monitor keeps the contents it already has.
        if (errno == ENOENT) return true;
        error = reason(path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file tested is the one that gets
    // read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = reason(path, "is not a regular file");
        return false;
    }
    std::string text;
    if (!read_monitor_state_text(fd.get(), path, text, error)) return false;
    return parse_monitor_state(text, path, monitor, error);
}

bool read_monitor_state_text(int fd, const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        // A signal that interrupts the read before any data arrives is no error; the read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = reason(path, std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        text.append(buf.data(), static_cast<std::size_t>(n));
        // Checked after each piece, so the text passes the limit by at most one buffer before
        // reading stops. A file of exactly the limit is accepted.
        if (text.size() > kMaxMonitorStateBytes) {
            error = reason(path, ("is larger than " + std::to_string(kMaxMonitorStateBytes / 1024) +
                                  " KiB: not a monitor state file").c_str());
            return false;
        }
    }
    return true;
}

// Writes what parse_monitor_state accepts. The EEPROM always takes 4 * 16 = 64 lines, each naming
// its block byte and first offset, as in "eeprom AE 70" followed by sixteen bytes.
std::string format_monitor_state(const SimMonitor& monitor) {
    std::string out = "# iicadj simulated monitor: VCP values and EEPROM\n";
    std::array<char, 64> cell{};
    for (int code = 0; code < sim::kVcpCodes; ++code) {
        const int v = monitor.vcp(static_cast<std::uint8_t>(code));
        // Unset codes are left out, and the parser turns a missing code back into an unset one.
        if (v == sim::kVcpUnset) continue;
        std::snprintf(cell.data(), cell.size(), "vcp %02X %04X\n", code, static_cast<unsigned>(v));
        out += cell.data();
    }
    for (int block = 0; block < sim::kBlocks; ++block) {
        for (int off = 0; off < sim::kBlockSize; off += kBytesPerLine) {
            std::snprintf(cell.data(), cell.size(), "eeprom %02X %02X", sim::kFirstBlock + 2 * block, off);
            out += cell.data();
            for (int i = 0; i < kBytesPerLine; ++i) {
                std::snprintf(cell.data(), cell.size(), " %02X",
                              monitor.eeprom()[static_cast<std::size_t>(block * sim::kBlockSize + off + i)]);
                out += cell.data();
            }
            out += '\n';
        }
    }
    return out;
}

bool save_monitor_state(const std::string& path, const SimMonitor& monitor, std::string* error) {
    const std::string text = format_monitor_state(monitor);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // An existing file keeps its permission bits; the mask strips the file type from the mode.
    const mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();
    // Root saving someone's state file leaves it theirs.
    const bool give_back = exists && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != ::getegid());
    // An owner or group of -1 is the value chown takes as leave unchanged.
    return write_via_temp(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode,
                          give_back ? st.st_uid : static_cast<uid_t>(-1), give_back ? st.st_gid : static_cast<gid_t>(-1),
                          error);
}
