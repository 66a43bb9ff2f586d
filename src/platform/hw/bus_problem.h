#pragma once
// Why a bus cannot be used, in two parts: what is wrong ("/dev/parport0 is held by another
// program") and what to do about it. The full line goes to stderr; the first part alone fits
// the screen's notice.
#include <string>

struct BusProblem {
    std::string what;
    std::string remedy;  // may be empty
    // A question ("SDA held low?") is followed by its remedy as a sentence of its own.
    std::string line() const {
        if (remedy.empty()) return what;
        return what + (!what.empty() && what.back() == '?' ? " " : ": ") + remedy;
    }
};
