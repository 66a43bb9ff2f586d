#pragma once
// Free text (unit codes, model names, station and operator names, reasons) as stored. Both
// backends keep it as text, and PostgreSQL text holds neither a NUL byte nor bytes that are not
// UTF-8: such a value is stored as the marker byte 0x01 and the hexadecimal digits of its bytes.
// Every other value is stored as it is, so ordinary text reads the same in any SQL tool, and a
// filter is encoded the same way, so equality still finds it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace records {

bool valid_utf8(std::string_view text);
std::string encode_text(std::string_view text);
std::string decode_text(std::string_view stored);
// A column that may be NULL, decoded; NULL reads as "".
inline std::string text_or(const std::optional<std::string>& stored) {
    return stored ? decode_text(*stored) : std::string();
}

// The strings inside an event's details the same way: jsonb takes no \u0000, so a string that
// holds a NUL (or starts with the marker) is stored coded; every other string as it is.
void encode_json_strings(nlohmann::json& details);
void decode_json_strings(nlohmann::json& details);

}  // namespace records
