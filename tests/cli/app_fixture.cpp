/*
 * Runs the program for a test, either as a child process through the shell or inside the test
 * process through the option parser and command runner, and returns its exit status and output as
 * a RunResult. Each test has its own scratch directory, made in SetUp and dropped in TearDown. The
 * child's output goes to relative paths but is read back from that directory, so it must be the
 * working directory when run_binary is called.
 */
#include "app_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/backends.h"
#include "app/records_run.h"
#include "cli/commands.h"
#include "cli/options.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(std::FILE* f) {
    std::string s;
    // Writing left the position at the end; without the rewind nothing would be read.
    std::rewind(f);
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
    return s;
}

}  // namespace

void AppTest::SetUp() {
    SystemTest::SetUp();
    scratch_.emplace("iicadj-app");
    dir_ = scratch_->path();
}

void AppTest::TearDown() {
    scratch_.reset();
    SystemTest::TearDown();
}

RunResult AppTest::run_binary(const std::string& args) {
    // The shell parses args, so the caller must quote spaces and special characters. Input from
    // /dev/null gives end of file at once instead of waiting on a terminal.
    const std::string cmd = std::string(IICADJ_BINARY) + " " + args + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(dir_ / "out.txt");
    r.err = read_text(dir_ / "err.txt");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return r;
}

RunResult AppTest::run_sim(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--simulate"};
    all.insert(all.end(), args.begin(), args.end());
    return run_args(all);
}

RunResult AppTest::run_args(const std::vector<std::string>& args) {
    std::vector<std::string> words{"iicadj"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into words, which must not grow or change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    RunResult r;
    AppOptions opts;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // -C changes this process's working directory: back to where it was, as a run ends.
    const fs::path home = fs::current_path();
    r.status = parse_options(static_cast<int>(words.size()), argv.data(), opts);
    // A negative status means carry on; zero or above, from the parser or the directory change, is
    // already the exit status and skips the command.
    if (r.status < 0) r.status = enter_work_dir(opts);  // as main does
    if (r.status < 0) {
        CommandIo io{out, err, false};
        r.status = run_recorded_command(opts, io, open_command_bus);
    }
    fs::current_path(home);
    // Read before closing, because a tmpfile is deleted when closed.
    r.out = slurp(out);
    r.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

Bytes read_bytes(const fs::path& p) {
    // A file that cannot be opened yields an empty result, not an error.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
