#pragma once
// Names of the model files: the model file derived from a work name, the first word of the
// work file, and finding a file in the current directory whatever the case of its name.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* kWorkFileName = "MNT.WRK";
inline constexpr const char* kModelExtension = ".SFD";
inline constexpr const char* kWorkExtension = ".DAT";
inline constexpr std::size_t kExtensionLength = 4;  // ".SFD", ".DAT"

// The model file of a work name: the work name without its last four characters, then
// ".SFD". Four characters or fewer give ".SFD".
std::string model_file_name(std::string_view work_name);

// The work name of a chosen model file: the name without its last four characters, then ".DAT".
std::string work_name_of(std::string_view file_name);

// True when the name is a plain file name of the current directory: not empty, no path
// separator, not "." or "..".
bool stays_in_current_directory(std::string_view name);

// Case-insensitive comparison of ASCII letters; other bytes compare as they are.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Matches a name against a pattern with '*' and '?', ignoring the case of letters.
bool pattern_matches(std::string_view pattern, std::string_view name);

// The regular file of the current directory that the name means: the name itself when it
// exists with that spelling, else the first entry equal to it ignoring case whose base (all
// but the last four characters) is spelled the same, else the first entry equal to it
// ignoring case, else the name as it is (a file to be created).
std::string find_in_current_directory(const std::string& name);

// Collects the first word of a work file, byte by byte: leading white space is skipped and
// the word ends at white space, at a NUL byte or at the end of the input. At most `limit`
// characters are kept; feed() says when nothing more is wanted.
class FirstWord {
public:
    explicit FirstWord(std::size_t limit) : limit_(limit) {}
    bool feed(char c);  // false once the word is complete
    const std::string& word() const { return word_; }

private:
    std::size_t limit_;
    std::string word_;
    bool started_ = false;
    bool done_ = false;
};

std::string first_word(std::string_view text, std::size_t limit);
