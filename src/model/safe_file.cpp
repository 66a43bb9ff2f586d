#include "model/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/os/unique_fd.h"

namespace {

namespace fs = std::filesystem;

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMaxLinkHops = 40;  // as the kernel gives up on a chain of links

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The path with every link and "." or ".." resolved, or "" when some part is missing.
std::string real_path(const std::string& path) {
    std::unique_ptr<char, FreeDeleter> p(::realpath(path.c_str(), nullptr));
    return p ? std::string(p.get()) : std::string();
}

bool inside(const std::string& dir, const std::string& path) {
    if (dir.empty() || path.empty()) return false;
    if (dir == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// Where a write through the symbolic link `name` lands: the real path of its target, or for
// a link whose target is missing, the path that would be created. "" when the chain cannot
// be followed or ends outside the working directory.
std::string link_destination(const std::string& name, const std::string& work_dir) {
    if (std::string real = real_path(name); !real.empty()) return inside(work_dir, real) ? real : std::string();
    fs::path at = fs::path(work_dir) / name;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return {};
            const std::string leaf = at.filename().string();
            if (leaf.empty() || leaf == "." || leaf == "..") return {};
            const std::string parent = real_path(at.parent_path().string());
            if (parent.empty()) return {};
            const std::string dest = (fs::path(parent) / leaf).string();
            return inside(work_dir, dest) ? dest : std::string();
        }
        if (!S_ISLNK(st.st_mode)) return {};
        std::array<char, PATH_MAX> buf{};
        const ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0) return {};
        const fs::path next(std::string(buf.data(), static_cast<std::size_t>(n)));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

bool pwrite_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Overwrites the file that `before` describes from its first byte, then cuts it to the new
// length: the inode, and with it the owner, group, mode and every hard link, stays.
bool overwrite_in_place(const std::string& path, const struct stat& before, std::span<const std::uint8_t> bytes) {
    if (injected_save_fault() == SaveFault::Create) return false;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != before.st_dev ||
        now.st_ino != before.st_ino)
        return false;  // the file changed under us
    if (injected_save_fault() == SaveFault::Write || !pwrite_all(fd.get(), bytes)) return false;
    if (now.st_size > static_cast<off_t>(bytes.size()) && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        return false;
    if (injected_save_fault() == SaveFault::Flush || ::fsync(fd.get()) != 0) return false;
    return fd.close_checked();
}

// A new file made by this process gets its effective owner and group (or the directory's
// group when the directory hands its own down).
bool new_file_would_keep_owner(const struct stat& st, const std::string& dir) {
    if (::geteuid() == 0) return true;  // root gives the new file the old owner and group
    if (st.st_uid != ::geteuid()) return false;
    struct stat d {};
    const gid_t group = (::stat(dir.c_str(), &d) == 0 && (d.st_mode & S_ISGID) != 0) ? d.st_gid : ::getegid();
    return st.st_gid == group;
}

}  // namespace

bool replace_file(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::string work_dir = real_path(".");
    if (work_dir.empty()) return false;

    struct stat st {};
    std::string path = (fs::path(work_dir) / name).string();
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        path = link_destination(name, work_dir);
        if (path.empty()) return false;
    }
    const std::string dir = fs::path(path).parent_path().string();

    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        return write_via_temp(path, bytes, new_file_mode());
    }
    if (!S_ISREG(st.st_mode)) return false;
    // A file nobody may write is read-only, also to root, whose access() would allow it.
    if ((st.st_mode & kAnyWriteBit) == 0 || ::access(path.c_str(), W_OK) != 0) return false;

    const bool replace = st.st_nlink == 1 && ::access(dir.c_str(), W_OK | X_OK) == 0 &&
                         new_file_would_keep_owner(st, dir);
    if (!replace) return overwrite_in_place(path, st, bytes);
    const bool chown_needed = st.st_uid != ::geteuid() || st.st_gid != ::getegid();
    return write_via_temp(path, bytes, st.st_mode & 07777, chown_needed ? st.st_uid : static_cast<uid_t>(-1),
                          chown_needed ? st.st_gid : static_cast<gid_t>(-1));
}

bool save_stays_inside(const std::string& name) {
    const std::string work_dir = real_path(".");
    struct stat st {};
    if (work_dir.empty() || ::lstat(name.c_str(), &st) != 0) return false;
    return !S_ISLNK(st.st_mode) || !link_destination(name, work_dir).empty();
}

std::string save_refusal(const std::string& name) {
    const std::string work_dir = real_path(".");
    if (work_dir.empty()) return "the working directory cannot be found";
    struct stat st {};
    std::string path = name;
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        path = link_destination(name, work_dir);
        if (path.empty()) {
            const std::string real = real_path(name);
            return real.empty() ? "it is a symbolic link that cannot be followed to a file in the working directory"
                                : "it is a symbolic link to " + real +
                                      ", outside the working directory, and a save writes only inside it";
        }
    }
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if ((st.st_mode & kAnyWriteBit) == 0 || ::access(path.c_str(), W_OK) != 0) return "it is read-only";
    return {};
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
