#pragma once
// Judges a base block: each problem found, with how grave it is. An error is what a PC's
// graphics driver may reject or misread (no header, a wrong checksum, a timing the monitor
// cannot take); a warning is a rule of the block's version broken that drivers live with.
#include <string>
#include <vector>

#include "edid/block.h"
#include "edid/records.h"

namespace edid {

enum class Severity { error, warning };

struct Problem {
    Severity severity = Severity::error;
    std::string text;
};

std::vector<Problem> check(BlockView block);
std::vector<Problem> check(BlockView block, const Decoded& decoded);

bool has_error(const std::vector<Problem>& problems);
const char* severity_name(Severity s);

}  // namespace edid
