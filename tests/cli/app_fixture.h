#pragma once
// Running iicadj's command line: the real binary (for what happens before any bus is set up)
// or the same parser and commands in this process, on the virtual clock, so a command that
// waits 4 s of bus time ends at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/scratch_dir.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh directory of its own for each test, the current directory while it runs.
class AppTest : public SystemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // build/iicadj with these arguments (a shell word list), in the test's directory, no stdin.
    RunResult run_binary(const std::string& args);
    // parse_options and the command, in process, with "--simulate" in front.
    RunResult run_sim(const std::vector<std::string>& args);
    // parse_options, -C and the command, in process, exactly these arguments.
    RunResult run_args(const std::vector<std::string>& args);

    std::filesystem::path dir_;

private:
    std::optional<ScratchDir> scratch_;
};

using Bytes = std::vector<std::uint8_t>;
Bytes read_bytes(const std::filesystem::path& p);
void write_bytes(const std::filesystem::path& p, const Bytes& b);
std::string read_text(const std::filesystem::path& p);
