#pragma once
// Regular expressions for the tests' checks of what the program printed, in the C library's
// POSIX extended syntax (with glibc's \s, \S and \w; a digit is [0-9]). One compiled matcher
// for every test program: the standard library's own would be compiled into each of them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One match: [0] the whole of it, then each group in order, "" for a group that took no part.
using Match = std::vector<std::string>;

// The first match of pattern in text, or none. A pattern that does not compile throws
// std::invalid_argument, so a mistyped check fails loudly rather than matching nothing.
std::optional<Match> first_match(std::string_view text, const std::string& pattern);

// Every match, left to right, none overlapping; ^ matches at the start of the text only.
std::vector<Match> all_matches(std::string_view text, const std::string& pattern);
