#include "records/target.h"

#include <algorithm>
#include <cctype>

namespace records {

namespace {

constexpr std::string_view kHidden = "***";
// A password at least this long is cut out of a message; a shorter one would match ordinary
// words, so a message that holds it is not shown at all.
constexpr std::size_t kCutLength = 4;

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A parameter whose name says password in any case or spelling around it is left out: a
// name libpq would not take costs nothing to hide.
bool is_password_key(std::string_view key) {
    static constexpr std::string_view kWord = "password";
    for (std::size_t i = 0; i + kWord.size() <= key.size(); ++i)
        if (starts_with_nocase(key.substr(i), kWord)) return true;
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_digit(text[i + 1]);
            const int lo = hex_digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// One key = value pair of libpq's keyword/value form, as written.
struct Pair {
    std::string_view key;
    std::string_view written;  // the whole pair, as it stands in the text
    std::string value;         // unquoted
    std::size_t value_begin = 0, value_end = 0;  // where the value stands in the text, quotes and all
};

// The pairs of a keyword/value text; a value is a run up to white space or single-quoted,
// with backslash escapes in either.
std::vector<Pair> keyword_pairs(std::string_view text) {
    std::vector<Pair> pairs;
    std::size_t i = 0;
    const auto space = [&](std::size_t at) { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
    while (i < text.size()) {
        while (space(i)) ++i;
        if (i >= text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != '=' && !space(i)) ++i;
        Pair p;
        p.key = text.substr(start, i - start);
        while (space(i)) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (space(i)) ++i;
            p.value_begin = i;
            const bool quoted = i < text.size() && text[i] == '\'';
            if (quoted) ++i;
            while (i < text.size() && (quoted ? text[i] != '\'' : !space(i))) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                p.value += text[i++];
            }
            if (quoted && i < text.size()) ++i;
            p.value_end = i;
        }
        p.written = text.substr(start, i - start);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

// A pair that gives a password: a key that says so, and a value that is not empty.
bool is_password_pair(const Pair& p) { return is_password_key(p.key) && p.value_end > p.value_begin; }

// The query part's pairs, split at '&'.
std::vector<std::string_view> query_pairs(std::string_view query) {
    std::vector<std::string_view> pairs;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t amp = query.find('&', start);
        pairs.push_back(query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return pairs;
}

std::string_view key_of(std::string_view pair) { return pair.substr(0, pair.find('=')); }

// A URI taken apart where the password can be: scheme "://" [user [":" password] "@"] rest
// ["?" query]. The user part ends at the last '@' before the query, so a password with an
// unescaped '/' or '@' in it is still taken whole.
struct UriParts {
    std::string_view scheme_sep;  // "postgresql://"
    std::string_view user;        // without the password
    std::string_view password;    // as written; empty when none
    bool has_user = false;
    std::string_view rest;
    std::string_view query;
    bool has_query = false;
};

UriParts uri_parts(std::string_view target) {
    UriParts u;
    const std::size_t body = target.find("://") + 3;
    u.scheme_sep = target.substr(0, body);
    const std::size_t q = target.find('?', body);
    std::string_view front = target.substr(body, q == std::string_view::npos ? std::string_view::npos : q - body);
    if (const std::size_t at = front.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = front.substr(0, at);
        const std::size_t colon = userinfo.find(':');
        u.user = userinfo.substr(0, colon);
        if (colon != std::string_view::npos) u.password = userinfo.substr(colon + 1);
        u.has_user = true;
        front.remove_prefix(at);
    }
    u.rest = front;
    if (q != std::string_view::npos) {
        u.query = target.substr(q + 1);
        u.has_query = true;
    }
    return u;
}

// Every password the target carries, as written and as libpq reads it.
std::vector<std::string> secrets(std::string_view target) {
    std::vector<std::string> out;
    const auto add = [&](std::string_view written, std::string decoded) {
        if (!written.empty()) out.emplace_back(written);
        if (!decoded.empty()) out.push_back(std::move(decoded));
    };
    if (has_uri_scheme(target)) {
        const UriParts u = uri_parts(target);
        add(u.password, percent_decoded(u.password));
        for (std::string_view pair : query_pairs(u.query)) {
            if (!is_password_key(key_of(pair)) || pair.find('=') == std::string_view::npos) continue;
            const std::string_view value = pair.substr(pair.find('=') + 1);
            add(value, percent_decoded(value));
        }
    } else if (target.find('=') != std::string_view::npos) {
        for (const Pair& p : keyword_pairs(target))
            if (is_password_pair(p)) add(target.substr(p.value_begin, p.value_end - p.value_begin), p.value);
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

bool is_postgres_uri(std::string_view target) {
    return starts_with_nocase(target, "postgresql://") || starts_with_nocase(target, "postgres://");
}

bool is_postgres_target(std::string_view target) {
    if (is_postgres_uri(target)) return true;
    return !has_uri_scheme(target) && target.find('=') != std::string_view::npos;
}

std::string libpq_target(std::string_view target) {
    std::string out(target);
    if (!is_postgres_uri(target)) return out;
    for (std::size_t i = 0; i < out.find("://"); ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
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
    if (has_uri_scheme(target)) {
        const UriParts u = uri_parts(target);
        std::string out(u.scheme_sep);
        if (u.has_user) out += u.user;
        out += u.rest;
        std::string query;
        for (std::string_view pair : query_pairs(u.query)) {
            if (pair.empty() || is_password_key(key_of(pair))) continue;
            if (!query.empty()) query += '&';
            query += pair;
        }
        if (!query.empty()) out += '?' + query;
        return out;
    }
    if (target.find('=') == std::string_view::npos) return std::string(target);
    // A password's value becomes kHidden where it stands: the rest of the text, and how it
    // reads, stay as they were.
    const std::vector<Pair> pairs = keyword_pairs(target);
    std::string out(target);
    for (auto p = pairs.rbegin(); p != pairs.rend(); ++p)
        if (is_password_pair(*p)) {
            // A quoted value stays quoted, so that what follows it reads as it did.
            const bool quoted = target[p->value_begin] == '\'';
            out.replace(p->value_begin, p->value_end - p->value_begin,
                        quoted ? "'" + std::string(kHidden) + "'" : std::string(kHidden));
        }
    return out;
}

bool target_has_password(std::string_view target) { return !secrets(target).empty(); }

std::string scrub_secrets(std::string_view text, std::string_view target, std::string_view fallback) {
    std::string out(text);
    for (const std::string& secret : secrets(target)) {
        if (out.find(secret) == std::string::npos) continue;
        if (secret.size() < kCutLength) return std::string(fallback);
        replace_all(out, secret, kHidden);
    }
    return out;
}

}  // namespace records
