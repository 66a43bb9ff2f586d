#pragma once
// Numbers as a technician types them on the command line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A number in decimal, or in hexadecimal with 0x, within lo..hi.
bool parse_number(std::string_view text, long lo, long hi, long& out);

// A byte value written in hexadecimal (one or two digits), 0x allowed in front: "80",
// "0x80", "ff"; within lo..hi.
bool parse_hex(std::string_view text, long lo, long hi, long& out);

// Bytes as hexadecimal digits, two a byte with nothing between ("00FF37"), in upper case or,
// where a format wants it (JSON, digests), in lower case.
enum class HexCase { Upper, Lower };
std::string hex_text(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Upper);
// One byte as two upper-case digits: "6E".
std::string hex2(unsigned byte);
