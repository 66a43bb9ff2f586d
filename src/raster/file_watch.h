#pragma once
// Tells when one of a few files changed, through inotify on their folders: a file replaced
// by a rename (as the monitor state and the model files are saved), written in place,
// created or removed. Nothing is asked of the files between changes.
#include <string>
#include <vector>

#include "platform/os/unique_fd.h"

namespace raster {

class FileWatch {
public:
    // False from ok() with the reason in error() when inotify could not be set up.
    explicit FileWatch(const std::vector<std::string>& files);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The descriptor to wait on: readable when something changed in the folders.
    int fd() const { return fd_.get(); }
    // Reads every event there is without waiting; true when one was about a watched file.
    bool take();

private:
    struct Watched {
        int wd;
        std::string name;  // the file's name in its folder
    };
    UniqueFd fd_;
    std::vector<Watched> watched_;
    std::string error_;
};

}  // namespace raster
