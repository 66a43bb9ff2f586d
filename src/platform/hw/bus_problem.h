#pragma once
// Why a bus cannot be used, in two parts: what is wrong ("/dev/parport0 is held by another
// program") and what to do about it, and a brief form of the first part for the screens.
// The full line goes to stderr; the brief form fits the help strip's notice.
#include <cstddef>
#include <string>
#include <utility>

// The longest brief form: the help strip's 76 columns less " No answer: " and ". Esc gives up."
inline constexpr std::size_t kBusProblemBriefMax = 49;

struct BusProblem {
    BusProblem() = default;
    // Written {what, remedy} or {what, remedy, brief} where a problem is returned.
    BusProblem(std::string what_, std::string remedy_ = "", std::string brief_ = "")
        : what(std::move(what_)), remedy(std::move(remedy_)), brief(std::move(brief_)) {}

    std::string what;
    std::string remedy;  // may be empty
    std::string brief;   // at most kBusProblemBriefMax characters, for a `what` that may be longer
    // What the screens say: `what` when it fits, else the brief form, else the start of `what`.
    std::string short_text() const {
        if (what.size() <= kBusProblemBriefMax) return what;
        if (!brief.empty() && brief.size() <= kBusProblemBriefMax) return brief;
        return what.substr(0, kBusProblemBriefMax - 3) + "...";
    }
    // For a narrower place (a result line in a dialog): the brief form when there is one.
    std::string brief_text() const { return !brief.empty() ? brief : short_text(); }
    // A question ("SDA held low?") is followed by its remedy as a sentence of its own.
    std::string line() const {
        if (remedy.empty()) return what;
        return what + (!what.empty() && what.back() == '?' ? " " : ": ") + remedy;
    }
};
