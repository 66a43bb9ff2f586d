#include "support/matches.h"

#include <regex.h>

#include <stdexcept>

namespace {

// A compiled expression, freed with its holder.
class Compiled {
public:
    explicit Compiled(const std::string& pattern) {
        if (const int e = regcomp(&re_, pattern.c_str(), REG_EXTENDED); e != 0) {
            char why[256];
            regerror(e, &re_, why, sizeof why);
            throw std::invalid_argument("bad pattern \"" + pattern + "\": " + why);
        }
    }
    ~Compiled() { regfree(&re_); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // The match at or after `from` in subject, its groups' offsets in `found`.
    bool find(const std::string& subject, std::size_t from, std::vector<regmatch_t>& found) const {
        found.assign(re_.re_nsub + 1, regmatch_t{-1, -1});
        // REG_STARTEND: the search starts at `from` with what lies before it still the text's,
        // and offsets are counted from the start of the text.
        found[0].rm_so = static_cast<regoff_t>(from);
        found[0].rm_eo = static_cast<regoff_t>(subject.size());
        return regexec(&re_, subject.c_str(), found.size(), found.data(), REG_STARTEND | (from > 0 ? REG_NOTBOL : 0)) ==
               0;
    }

private:
    regex_t re_{};
};

Match groups_of(const std::string& subject, const std::vector<regmatch_t>& found) {
    Match m;
    for (const regmatch_t& g : found)
        m.push_back(g.rm_so < 0 ? std::string()
                                : subject.substr(static_cast<std::size_t>(g.rm_so),
                                                 static_cast<std::size_t>(g.rm_eo - g.rm_so)));
    return m;
}

}  // namespace

std::optional<Match> first_match(std::string_view text, const std::string& pattern) {
    const Compiled re(pattern);
    const std::string subject(text);
    std::vector<regmatch_t> found;
    if (!re.find(subject, 0, found)) return std::nullopt;
    return groups_of(subject, found);
}

std::vector<Match> all_matches(std::string_view text, const std::string& pattern) {
    const Compiled re(pattern);
    const std::string subject(text);
    std::vector<Match> matches;
    std::vector<regmatch_t> found;
    std::size_t from = 0;
    while (from <= subject.size() && re.find(subject, from, found)) {
        matches.push_back(groups_of(subject, found));
        const auto end = static_cast<std::size_t>(found[0].rm_eo);
        from = end > static_cast<std::size_t>(found[0].rm_so) ? end : end + 1;  // an empty match moves on by one
    }
    return matches;
}
