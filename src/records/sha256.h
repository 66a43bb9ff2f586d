#pragma once
// SHA-256 of bytes and of a file, as lower-case hexadecimal.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

std::string sha256_hex(std::span<const std::uint8_t> bytes);
// Nothing when the file cannot be read.
std::optional<std::string> file_sha256(const std::string& path);
