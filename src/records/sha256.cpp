/*
 * Hashes bytes in memory, or a whole file, through OpenSSL's EVP calls and gives the digest as
 * lower-case hex. A file is read in fixed chunks into one digest context, so the memory used does
 * not grow with the file.
 */
#include "records/sha256.h"
#include "platform/os/number_text.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kReadChunk = 65536;

// unique_ptr calls a deleter only for a pointer that is not null, so a failed open never reaches
// fclose.
struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, kDigestSize> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return hex_text(digest, HexCase::Lower);
}

std::optional<std::string> file_sha256(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<unsigned char> buffer(kReadChunk);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0) EVP_DigestUpdate(context.get(), buffer.data(), got);
        // A short read means the end or an error, which ferror tells apart below. A file of
        // exactly 65536 bytes takes a second read that gives 0.
        if (got < buffer.size()) break;
    }
    if (std::ferror(file.get()) != 0) return std::nullopt;
    std::array<unsigned char, kDigestSize> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &size);
    return hex_text(digest, HexCase::Lower);
}
