/*
 * Wraps a POSIX regular expression so that a scanned code can be tested against it as a whole. The
 * factory compiles the text once, and copies of the pattern share that compiled form, which is
 * freed with the last of them.
 */
#include "production/code_pattern.h"

#include <regex.h>

namespace line {

struct CodePattern::Compiled {
    regex_t re{};
    ~Compiled() { regfree(&re); }
};

CodePattern::CodePattern(std::string text, std::shared_ptr<const Compiled> compiled)
    : text_(std::move(text)), compiled_(std::move(compiled)) {}

std::optional<CodePattern> CodePattern::compile(const std::string& text, std::string& why) {
    auto compiled = std::make_shared<Compiled>();
    if (const int rc = regcomp(&compiled->re, text.c_str(), REG_EXTENDED); rc != 0) {
        char message[128] = {};
        regerror(rc, &compiled->re, message, sizeof message);
        why = "--code-pattern '" + text + "' is not a regular expression: " + message;
        return std::nullopt;
    }
    return CodePattern(text, std::move(compiled));
}

bool CodePattern::whole_match(std::string_view code) const {
    const std::string subject(code);  // regexec wants a terminated string; a code holds no NUL
    regmatch_t match{};
    if (regexec(&compiled_->re, subject.c_str(), 1, &match, 0) != 0) return false;
    // POSIX reports the leftmost, longest match, so comparing its ends suffices: A|AB accepts AB,
    // while B alone refuses ABC.
    return match.rm_so == 0 && static_cast<std::size_t>(match.rm_eo) == subject.size();
}

}  // namespace line
