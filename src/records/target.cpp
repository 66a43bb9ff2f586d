#include "records/target.h"

#include <cctype>

namespace records {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A parameter whose name says password in any case or spelling around it is left out: a
// name libpq would not take costs nothing to hide.
bool is_password_key(std::string_view pair) {
    const std::string_view key = pair.substr(0, pair.find('='));
    static constexpr std::string_view kWord = "password";
    for (std::size_t i = 0; i + kWord.size() <= key.size(); ++i)
        if (starts_with_nocase(key.substr(i), kWord)) return true;
    return false;
}

// The query part without its password= parameters.
std::string redact_query(std::string_view query) {
    std::string out;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t amp = query.find('&', start);
        const std::string_view pair =
            query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty() && !is_password_key(pair)) {
            if (!out.empty()) out += '&';
            out += pair;
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return out;
}

}  // namespace

bool is_postgres_uri(std::string_view target) {
    return starts_with_nocase(target, "postgresql://") || starts_with_nocase(target, "postgres://");
}

bool has_uri_scheme(std::string_view target) {
    const std::size_t sep = target.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    for (std::size_t i = 0; i < sep; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return std::isalpha(static_cast<unsigned char>(target[0])) != 0;
}

std::string redact_target(std::string_view target) {
    if (!has_uri_scheme(target)) return std::string(target);
    const std::size_t body = target.find("://") + 3;
    const std::size_t q = target.find('?', body);
    std::string_view front = target.substr(body, q == std::string_view::npos ? std::string_view::npos : q - body);
    std::string out(target.substr(0, body));
    // The user part ends at the last '@' before the query: a password with an unescaped '/' or
    // '@' in it is still taken out whole.
    const std::size_t at = front.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user = front.substr(0, at);
        out += user.substr(0, user.find(':'));
        front.remove_prefix(at);
    }
    out += front;
    if (q != std::string_view::npos) {
        const std::string query = redact_query(target.substr(q + 1));
        if (!query.empty()) out += '?' + query;
    }
    return out;
}

}  // namespace records
