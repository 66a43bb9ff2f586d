#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/os/unique_fd.h"

namespace {

SaveFault g_fault = SaveFault::None;
void (*g_pause)() = nullptr;

constexpr mode_t kNewFileMode = 0666;

// The temporary file's name while it exists, in static storage so that a signal handler can
// remove it with unlink() alone.
std::array<char, 4096> g_temp_name{};
volatile std::sig_atomic_t g_temp_live = 0;

// Records the temporary file of the save in progress; forgets it when the save is done.
class TempInProgress {
public:
    explicit TempInProgress(const char* name) {
        const std::size_t n = std::strlen(name);
        if (n < g_temp_name.size()) {
            std::memcpy(g_temp_name.data(), name, n + 1);
            g_temp_live = 1;
        }
    }
    TempInProgress(const TempInProgress&) = delete;
    TempInProgress& operator=(const TempInProgress&) = delete;
    // The rename happened: the name is the target's now and must stay.
    void renamed() {
        g_temp_live = 0;
        done_ = true;
    }
    ~TempInProgress() {
        if (done_) return;
        g_temp_live = 0;
        ::unlink(g_temp_name.data());
    }

private:
    bool done_ = false;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool fail(std::string* error, int err) {
    if (error != nullptr) *error = std::strerror(err);
    return false;
}

}  // namespace

void inject_save_fault(SaveFault fault) { g_fault = fault; }
SaveFault injected_save_fault() { return g_fault; }
void set_save_pause(void (*pause)()) { g_pause = pause; }

mode_t new_file_mode() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return kNewFileMode & ~m;
}

void remove_temp_file_in_progress() {
    if (g_temp_live != 0) {
        g_temp_live = 0;
        ::unlink(g_temp_name.data());
    }
}

bool write_via_temp(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode, uid_t uid,
                    gid_t gid, std::string* error) {
    const std::filesystem::path path(target);
    const std::filesystem::path dir = path.parent_path();
    // A hidden name in the target's own directory, so the rename stays on one file system
    // and the model list never shows a temporary file.
    const std::string pattern_text = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    pattern.push_back('\0');

    if (g_fault == SaveFault::Create) return fail(error, EACCES);
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) return fail(error, errno);
    TempInProgress temp(pattern.data());

    if (g_fault == SaveFault::Write) return fail(error, ENOSPC);
    if (!write_all(fd.get(), bytes)) return fail(error, errno);
    if (::fchmod(fd.get(), mode & 07777) != 0) return fail(error, errno);
    if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::fchown(fd.get(), uid, gid) != 0)
        return fail(error, errno);
    // fchown may clear the set-id bits; put the mode back as it was asked for.
    if (uid != static_cast<uid_t>(-1) && ::fchmod(fd.get(), mode & 07777) != 0) return fail(error, errno);
    if (g_fault == SaveFault::Flush) return fail(error, EIO);
    if (::fsync(fd.get()) != 0) return fail(error, errno);
    if (!fd.close_checked()) return fail(error, errno);
    if (g_pause != nullptr) g_pause();
    if (g_fault == SaveFault::Rename) return fail(error, EXDEV);
    if (::rename(pattern.data(), target.c_str()) != 0) return fail(error, errno);
    temp.renamed();

    // Make the rename itself durable; the new file is in place whatever this says.
    UniqueFd dir_fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.valid()) ::fsync(dir_fd.get());
    return true;
}
