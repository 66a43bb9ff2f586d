#pragma once
// A directory of its own for one test: made fresh under the temporary directory with a name
// no other process uses (so a case run alone and the same case in a whole-program run never
// meet), made the current directory while it lives unless told otherwise, and removed with
// everything in it at the end, read-only entries included.
#include <filesystem>
#include <string>
#include <string_view>

class ScratchDir {
public:
    enum class Enter { Yes, No };
    explicit ScratchDir(std::string_view tag = "iicadj", Enter enter = Enter::Yes);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return dir_ / name; }
    std::string str() const { return dir_.string(); }

private:
    std::filesystem::path home_;  // the current directory before, when this one was entered
    std::filesystem::path dir_;
};
