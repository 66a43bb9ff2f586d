#include "model/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

SaveFault g_fault = SaveFault::None;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as fopen would

// An open file descriptor, closed exactly once.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and tells whether the close went well (a late write error shows here).
    bool close_checked() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The temporary file until it has been renamed: removed if the write goes wrong.
class TempName {
public:
    explicit TempName(std::string name) : name_(std::move(name)) {}
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    ~TempName() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    void release() { name_.clear(); }

private:
    std::string name_;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

mode_t current_umask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// The mode the new file gets: the old file's, or a new file's.
mode_t target_mode(const struct stat* old) {
    if (old != nullptr) return old->st_mode & 07777;
    return kNewFileMode & ~current_umask();
}

// The file a write of `name` means. A model file linked in from elsewhere is written where
// it lives, as a plain write through the link would be, and the link stays a link.
std::filesystem::path write_target(const std::string& name) {
    std::error_code ec;
    if (std::filesystem::is_symlink(name, ec)) {
        std::filesystem::path real = std::filesystem::canonical(name, ec);
        if (!ec) return real;
    }
    return name;
}

}  // namespace

void inject_save_fault(SaveFault fault) { g_fault = fault; }

bool replace_file(const std::string& name_given, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = write_target(name_given);
    const std::string name = target.string();
    const std::filesystem::path dir_path = target.parent_path();
    const std::string dir_name = dir_path.empty() ? std::string(".") : dir_path.string();

    struct stat old {};
    const bool exists = ::stat(name.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    // A file the technician made read-only is not replaced.
    if (exists && ::access(name.c_str(), W_OK) != 0) return false;

    // A hidden name in the target's own directory, so the rename stays on one file system
    // and the model list never shows a temporary file.
    std::string temp_name = (dir_path / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> pattern(temp_name.begin(), temp_name.end());
    pattern.push_back('\0');
    UniqueFd fd(g_fault == SaveFault::Create ? -1 : ::mkstemp(pattern.data()));
    if (!fd.valid()) return false;
    temp_name.assign(pattern.data());
    TempName temp(temp_name);

    if (g_fault == SaveFault::Write || !write_all(fd.get(), bytes)) return false;
    if (::fchmod(fd.get(), target_mode(exists ? &old : nullptr)) != 0) return false;
    if (g_fault == SaveFault::Flush || ::fsync(fd.get()) != 0) return false;
    if (!fd.close_checked()) return false;
    if (g_fault == SaveFault::Rename || ::rename(temp_name.c_str(), name.c_str()) != 0) return false;
    temp.release();

    // Make the rename itself durable; the new file is in place whatever this says.
    UniqueFd dir(::open(dir_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

namespace {

// Opens a regular file for reading. Non-blocking, so a FIFO of that name cannot hang the
// program; it is refused with everything else that is not a regular file.
UniqueFd open_regular(const std::string& name) {
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fd.reset();
    return fd;
}

}  // namespace

long read_file_prefix(const std::string& name, std::uint8_t* out, std::size_t size) {
    UniqueFd fd = open_regular(name);
    if (!fd.valid()) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd.get(), out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

bool read_file_bytes(const std::string& name, const std::function<bool(char)>& take) {
    UniqueFd fd = open_regular(name);
    if (!fd.valid()) return false;
    constexpr std::size_t kChunk = 512;
    std::array<char, kChunk> buf{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        for (ssize_t i = 0; i < n; ++i)
            if (!take(buf[static_cast<std::size_t>(i)])) return true;
    }
}
