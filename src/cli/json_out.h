#pragma once
// JSON for scripts, written by one library so every output escapes and orders alike. Keys
// keep the order they were added in, which is the order the README documents.
#include <cstdio>

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

// Prints value with two-space indentation and a final line end. Text is passed through as
// UTF-8; a byte that is not part of a valid UTF-8 sequence (a Latin-1 file name, say) is
// replaced by U+FFFD, the replacement character, so the output is always valid JSON.
void print_json(std::FILE* out, const Json& value);
