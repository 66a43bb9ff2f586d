/*
 * Creates a uniquely named directory, optionally enters it, and on destruction goes back and
 * deletes it. An empty home_ means it was never entered, an empty dir_ that it was never made.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <system_error>

ScratchDir::ScratchDir(std::string_view tag, Enter enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        // ASSERT macros cannot be used in a constructor, so the failure is recorded and the path
        // stays empty.
        ADD_FAILURE() << "no scratch directory under " << std::filesystem::temp_directory_path();
        return;
    }
    dir_ = pattern;
    if (enter == Enter::Yes) {
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::current_path(home_, ec);
    if (dir_.empty()) return;
    // A test may have taken the write right away to make a save fail: give it back first.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                               std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}
