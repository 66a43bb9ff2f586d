/*
 * Watches the folders that hold the given files and tells whether an event named one of them. The
 * constructor opens a non-blocking inotify descriptor and keeps, for each file, its folder's watch
 * number and its bare name; take() drains the queue and compares both. A set-up that fails stops
 * at once with the reason in error_.
 */
#include "raster/file_watch.h"

#include <sys/inotify.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace raster {

namespace {

constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
constexpr std::size_t kEventBuffer = 16 * 1024;

}  // namespace

FileWatch::FileWatch(const std::vector<std::string>& files) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!fd_.valid()) {
        error_ = std::string("cannot watch for changes (inotify): ") + std::strerror(errno);
        return;
    }
    for (const std::string& file : files) {
        const std::filesystem::path path(file);
        std::string folder = path.parent_path().string();
        if (folder.empty()) folder = ".";
        // inotify gives the same number again for a folder already watched, so files that share
        // one are told apart by name.
        const int wd = ::inotify_add_watch(fd_.get(), folder.c_str(), kChanges | IN_ONLYDIR);
        if (wd < 0) {
            error_ = "cannot watch " + folder + " for changes: " + std::strerror(errno);
            return;
        }
        watched_.push_back({wd, path.filename().string()});
    }
}

bool FileWatch::take() {
    bool changed = false;
    alignas(inotify_event) std::array<char, kEventBuffer> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // With nothing left to read, the non-blocking descriptor returns -1 (EAGAIN), which ends
        // the loop.
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + static_cast<ssize_t>(sizeof event);
            const std::string_view event_name = event.len > 0 ? std::string_view(name) : std::string_view();
            for (const Watched& w : watched_)
                if (w.wd == event.wd && w.name == event_name) changed = true;
            // The folder itself went away or the queue overflowed: look again to be sure.
            if ((event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) changed = true;
            // len counts the null padding after the name: a 16-byte header with len 16 moves on by
            // 32.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return changed;
}

}  // namespace raster
