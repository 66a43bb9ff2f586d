#pragma once
// Why a bus cannot be used, in two parts: what is wrong ("/dev/parport0 is held by another
// program") and what to do about it. The full line goes to stderr; the first part alone fits
// the screen's notice.
#include <string>

struct BusProblem {
    std::string what;
    std::string remedy;  // may be empty
    std::string line() const { return remedy.empty() ? what : what + ": " + remedy; }
};
