#pragma once
// What the EDID commands share: reading a block from a raw file, a model file or standard
// input, the gate every block passes before it is written or imported, and the problems as
// lines.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "edid/block.h"
#include "edid/checks.h"

// The block of `path`: 128 bytes are the block itself, a model file's 1253 bytes hold it at
// its EDID's place; "-" reads io.in. False with the reason in `why`.
bool read_edid_input(CommandIo& io, const std::string& path, edid::Block& block, std::string& why);

// Why a block must not be written into a monitor or a model: no header, a version other than
// 1.x, or any other error the checks find. A wrong checksum alone is no reason (it is fixed
// on the way). Empty when the block may go.
std::string edid_refusal(edid::BlockView block);

// "error: TEXT" or "warning: TEXT", one line each.
void print_problems(std::FILE* out, const std::vector<edid::Problem>& problems);
