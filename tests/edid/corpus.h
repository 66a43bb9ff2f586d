/*
 * Finds the corpus blocks and loads them for the tests. A path from files() gives the file name
 * that load() turns into a Block, and bytes() copies that Block into a vector for edid-decode's
 * side.
 */
#pragma once
// The corpus blocks under tests/edid/corpus, read as the room's Block.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edid/block.h"

namespace corpus {

inline std::filesystem::path dir() { return std::filesystem::path(IICADJ_SOURCE_DIR) / "tests/edid/corpus"; }

inline std::vector<std::filesystem::path> files() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir()))
        if (e.path().extension() == ".bin") out.push_back(e.path());
    // Directory order is unspecified; sorting keeps runs alike.
    std::sort(out.begin(), out.end());
    return out;
}

inline edid::Block load(const std::string& name) {
    std::ifstream in(dir() / name, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    edid::Block b{};
    // A file of another size, or one that cannot be read, gives an all-zero block and no error.
    if (bytes.size() == b.size()) std::transform(bytes.begin(), bytes.end(), b.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    return b;
}

inline std::vector<std::uint8_t> bytes(const edid::Block& b) { return {b.begin(), b.end()}; }

}  // namespace corpus
