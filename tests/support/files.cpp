/*
 * Reads whole files for the tests and copies the demo models into a test's directory.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>
#include <system_error>

std::string text_of_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool demo_models_built() { return std::filesystem::exists(std::filesystem::path(IICADJ_DEMO_DIR) / "MNT.WRK"); }

void copy_demo_models(const std::filesystem::path& dir) {
    // With ec a missing demo directory gives an end iterator, so nothing is copied, and a failed
    // copy is passed over.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(IICADJ_DEMO_DIR, ec))
        if (e.is_regular_file()) std::filesystem::copy(e.path(), dir / e.path().filename(), ec);
}
