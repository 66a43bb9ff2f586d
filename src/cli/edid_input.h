#pragma once
// What the EDID commands share: reading an EDID from a raw file, a model file, hex text or
// standard input, the gate every block passes before it is written or imported, and the
// problems as lines.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "edid/block.h"
#include "edid/checks.h"
#include "edid/image.h"

struct EdidInput {
    edid::Image image;
    bool model = false;  // the EDID of a model file
    bool text = false;   // read from a hex dump
};

// The EDID of `path`: whole 128-byte blocks (the base block and its extensions), a model
// file's 1253 bytes (a name ending in .SFD must be one), or the same as hex text; "-" reads
// io.in. False with the reason in `why`.
bool read_edid_input(CommandIo& io, const std::string& path, EdidInput& input, std::string& why);

// Why a block must not be written into a monitor or a model. `fatal`: no header or a version
// other than 1.x, which make it no EDID a PC reads; --force does not pass them. `forceable`:
// the other errors the checks find. A wrong checksum alone is no reason (it is fixed on the
// way).
struct EdidGate {
    std::string fatal;
    std::vector<std::string> forceable;
    bool open() const { return fatal.empty() && forceable.empty(); }
};
EdidGate edid_gate(edid::BlockView block);

// The reason a block that announces extension blocks cannot go into this monitor, which
// holds the base block only; empty when it announces none.
std::string extension_refusal(edid::BlockView block);

// A gate's verdict said: the refusal (status 2, with the --force hint where it helps) or,
// with --force, each forced reason as a warning. `done` is "written" or "imported". Returns
// true when the block may go.
bool pass_edid_gate(CommandIo& io, const EdidGate& gate, bool force, const std::string& file, const char* done,
                    int& status);

// "error: TEXT" or "warning: TEXT", one line each.
void print_problems(std::FILE* out, const std::vector<edid::Problem>& problems);
