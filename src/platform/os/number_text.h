#pragma once
// Numbers as a technician types them on the command line.
#include <string_view>

// A number in decimal, or in hexadecimal with 0x, within lo..hi.
bool parse_number(std::string_view text, long lo, long hi, long& out);

// A byte value written in hexadecimal (one or two digits), 0x allowed in front: "80",
// "0x80", "ff"; within lo..hi.
bool parse_hex(std::string_view text, long lo, long hi, long& out);
