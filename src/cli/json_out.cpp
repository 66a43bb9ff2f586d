/*
 * Builds the whole JSON text in memory, then writes it; dump escapes NUL, so fputs suffices.
 */
#include "cli/json_out.h"

#include <string>

#include <nlohmann/json.hpp>

namespace {
constexpr int kIndent = 2;
}

void print_json(std::FILE* out, const Json& value) {
    const std::string text = value.dump(kIndent, ' ', false, Json::error_handler_t::replace);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}
