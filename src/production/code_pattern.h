#pragma once
// What a good scan looks like, as a line engineer writes it: a POSIX extended regular
// expression that the whole code must match. A code that does not is refused before
// anything is done with it (a misread, a label of another product).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace line {

class CodePattern {
public:
    // Nothing, with the reason, for a text that is not a regular expression.
    static std::optional<CodePattern> compile(const std::string& text, std::string& why);
    bool whole_match(std::string_view code) const;
    const std::string& text() const { return text_; }

private:
    struct Compiled;
    CodePattern(std::string text, std::shared_ptr<const Compiled> compiled);
    std::string text_;
    std::shared_ptr<const Compiled> compiled_;  // shared: a set-up is copied, the pattern is not changed
};

}  // namespace line
