/*
 * Turns work names into model file names and back, and settles which directory entry such a name
 * means when only the case of letters differs. The conversions are pure string work on the last
 * four characters; the lookup compares names through the same ASCII folding as the wildcard
 * matcher and asks the file system only for regular files. The word collector keeps its state
 * between calls, so a reader can feed it one byte at a time and stop early.
 */
#include "model/names.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// White space as the C library's isspace sees it in the "C" locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_regular_file(const std::string& name) {
    // stat() follows symbolic links, so a link to a regular file counts and a dangling one does
    // not.
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string model_file_name(std::string_view work_name) {
    std::string base;
    // The size test also keeps the unsigned subtraction from wrapping. The cut is by length, not
    // at a dot: NONAME.DAT gives NONAME.SFD, but MODEL1 gives MO.SFD.
    if (work_name.size() > kExtensionLength) base = work_name.substr(0, work_name.size() - kExtensionLength);
    return base + kModelExtension;
}

std::string work_name_of(std::string_view file_name) {
    std::string base;
    if (file_name.size() > kExtensionLength) base = file_name.substr(0, file_name.size() - kExtensionLength);
    return base + kWorkExtension;
}

bool stays_in_current_directory(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A NUL is refused because c_str() would end the name there and the system would see a shorter
    // one.
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool pattern_matches(std::string_view pattern, std::string_view name) {
    // Iterative wildcard match with one backtrack point for the last '*'.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Let the last '*' swallow one more character and retry: for *.sfd against a.b.sfd,
            // the first dot matches, 'b' fails against 's', and the scan resumes at 'b'.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string find_in_current_directory(const std::string& name) {
    if (is_regular_file(name)) return name;
    // A derived name carries the work name's base as it was spelled and an extension of its
    // own; of ABC.SFD and abc.sfd, the work name abc.DAT means abc.sfd.
    const std::size_t base = name.size() > kExtensionLength ? name.size() - kExtensionLength : 0;
    std::string found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!same_name_ignoring_case(entry, name) || !is_regular_file(entry)) continue;
        if (entry.compare(0, base, name, 0, base) == 0) return entry;
        // Only a fallback; the scan goes on, since a later entry may match the base exactly.
        if (found.empty()) found = entry;
    }
    return found.empty() ? name : found;
}

bool FirstWord::feed(char c) {
    if (done_) return false;
    if (!started_) {
        if (is_space(c)) return true;
        started_ = true;
    }
    // A NUL ahead of any word ends the input with an empty word.
    if (is_space(c) || c == '\0') {
        done_ = true;
        return false;
    }
    word_.push_back(c);
    // The rest of a longer word is not wanted.
    if (word_.size() >= limit_) done_ = true;
    // The character that fills the limit is kept, yet already returns false.
    return !done_;
}

std::string first_word(std::string_view text, std::size_t limit) {
    FirstWord w(limit);
    for (char c : text)
        if (!w.feed(c)) break;
    return w.word();
}
