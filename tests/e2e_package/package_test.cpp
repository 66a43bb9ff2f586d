// The Debian package and the install rules: the package built from this build installs
// into a scratch root and runs from there, its man page (compressed, as Debian has it)
// renders without a warning, it carries its copyright file and changelog, and its bash
// completion offers every option and command that --help lists; it brings the udev rule and
// the modules-load.d file the hardware needs, and lintian has nothing to say about it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/matches.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;  // standard output and standard error together
};

Outcome run(const std::string& cmd) {
    Outcome r;
    std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

const fs::path kBuild = fs::path(IICADJ_BINARY).parent_path();

// What the completion offers for the words typed so far (the last one being completed); before
// is shell text run ahead of bash (a cd), setup bash code run once the script is sourced.
std::set<std::string> offers(const fs::path& script, const std::string& words, const std::string& before = "",
                             const std::string& setup = "") {
    const Outcome r = run(before + "bash --norc -c " +
                          shell_quote("source " + shell_quote(script.string()) + "; " + setup + "COMP_WORDS=(" + words +
                                      "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _iicadj; "
                                      "printf '%s\\n' \"${COMPREPLY[@]}\""));
    std::set<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compressed as gzip -9n does it: no file name and no time in the header, so two builds
// of the same sources give the same package, and the maximum-compression flag set.
void expect_gzip_9n(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::string bytes = read_text(file);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08");  // gzip, deflate
    EXPECT_EQ(bytes[3] & 0x08, 0) << "a file name in the header";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time in the header";
    EXPECT_EQ(bytes[8], 2) << "not the maximum compression";
}

class Package : public ::testing::Test {
protected:
    ScratchDir dir_{"iicadj-package", ScratchDir::Enter::No};
};

TEST_F(Package, InstallsIntoAScratchRootAndRunsWithItsManPageAndCompletion) {
    const Outcome packed = run("cpack -G DEB -B " + shell_quote((dir_ / "pkg").string()) + " --config " +
                           shell_quote((kBuild / "CPackConfig.cmake").string()));
    ASSERT_EQ(packed.status, 0) << packed.out;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(dir_ / "pkg"))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << packed.out;

    const Outcome depends = run("dpkg-deb -f " + shell_quote(deb.string()) + " Depends");
    EXPECT_NE(depends.out.find("libncursesw6"), std::string::npos) << depends.out;  // from the linked libraries
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libpq5"), std::string::npos) << depends.out;  // loaded at run time
    EXPECT_NE(depends.out.find("libsqlite3-0"), std::string::npos) << depends.out;  // so is SQLite
    EXPECT_NE(depends.out.find("libcairo2"), std::string::npos) << depends.out;  // the drawing module's

    const fs::path root = dir_ / "root";
    ASSERT_EQ(run("dpkg -x " + shell_quote(deb.string()) + " " + shell_quote(root.string())).status, 0);
    const Outcome version = run(shell_quote((root / "usr/bin/iicadj").string()) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("iicadj ")) << version.out;
    for (const char* f : {"usr/share/doc/iicadj/README.md", "usr/share/iicadj/demo/MNT.WRK",
                          "usr/share/iicadj/demo/CRT17A.SFD"})
        EXPECT_TRUE(fs::exists(root / f)) << f;
    // The installed program finds its drawing module where the package put it.
    const Outcome drawn = run(shell_quote((root / "usr/bin/iicadj").string()) + " raster --svg " +
                              shell_quote((dir_ / "raster.svg").string()) + " " +
                              shell_quote((root / "usr/share/iicadj/demo/CRT17A.SFD").string()));
    EXPECT_EQ(drawn.status, 0) << drawn.out;
    EXPECT_TRUE(fs::exists(dir_ / "raster.svg"));

    // The copyright file in Debian's machine-readable form, and a changelog whose first
    // entry is the version the binary reports.
    const std::string copyright = read_text(root / "usr/share/doc/iicadj/copyright");
    EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("the iicadj developers"), std::string::npos) << copyright;
    // The licence the package is passed on under, by its Debian short name, and its text
    // where Debian keeps it.
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the iicadj developers\nLicense: GPL-2+\n"), std::string::npos)
        << copyright;
    EXPECT_NE(copyright.find("\nLicense: GPL-2+\n This program is free software"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-2"), std::string::npos) << copyright;
    const std::string licence = read_text(fs::path(IICADJ_SOURCE_DIR) / "LICENSE");
    EXPECT_NE(licence.find("GNU GENERAL PUBLIC LICENSE\n                       Version 2, June 1991"), std::string::npos);
    const fs::path changelog = root / "usr/share/doc/iicadj/changelog.gz";
    expect_gzip_9n(changelog);
    const Outcome entry = run("gzip -dc " + shell_quote(changelog.string()) + " | dpkg-parsechangelog -l - -S Version");
    EXPECT_EQ(entry.status, 0) << entry.out;
    EXPECT_EQ("iicadj " + entry.out, version.out.substr(0, version.out.find('\n') + 1));

    // man and lexgrog read the compressed page; groff is given it uncompressed.
    const fs::path page = root / "usr/share/man/man1/iicadj.1.gz";
    ASSERT_TRUE(fs::exists(page));
    EXPECT_FALSE(fs::exists(root / "usr/share/man/man1/iicadj.1"));
    expect_gzip_9n(page);
    const Outcome groff = run("gzip -dc " + shell_quote(page.string()) + " | groff -ww -man -z");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.out, "");
    const Outcome man = run("MANWIDTH=80 man --warnings -l " + shell_quote(page.string()) + " > /dev/null");
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.out, "");
    const Outcome lexgrog = run("lexgrog " + shell_quote(page.string()));
    EXPECT_EQ(lexgrog.status, 0);
    EXPECT_NE(lexgrog.out.find("\"iicadj - adjust a CRT monitor"), std::string::npos) << lexgrog.out;
    const Outcome rendered = run("MANWIDTH=80 man -l " + shell_quote(page.string()) + " | col -b");
    EXPECT_NE(rendered.out.find("/usr/share/iicadj/demo"), std::string::npos);  // the package's own prefix
    for (const char* section : {"SYNOPSIS", "THE SCREENS", "KEYS", "FILES", "HARDWARE SET-UP", "SIMULATED MONITOR",
                                "TRACES", "EXIT STATUS", "EXAMPLES"})
        EXPECT_NE(rendered.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;

    // What the hardware needs, without hand edits: the logged-in user's access to the display
    // adapters' buses (udev's uaccess tag, for the display controllers' adapters only), and
    // i2c-dev loaded at boot; the postinst applies both at once.
    const std::string rule = read_text(root / "usr/lib/udev/rules.d/60-iicadj-i2c.rules");
    const std::string uaccess =
        "(^|\n)SUBSYSTEM==\"i2c-dev\", KERNEL==\"i2c-\\[0-9\\]\\*\", ATTRS\\{class\\}==\"0x03[^\"]*\", TAG\\+=\"uaccess\"\n";
    EXPECT_TRUE(first_match(rule, uaccess)) << rule;
    EXPECT_EQ(rule.find("MODE="), std::string::npos) << "access by the seat, not by a mode for all";
    const std::string modules = read_text(root / "usr/lib/modules-load.d/iicadj.conf");
    EXPECT_TRUE(first_match(modules, "(^|\n)i2c-dev\n")) << modules;
    const Outcome postinst = run("dpkg-deb --ctrl-tarfile " + shell_quote(deb.string()) + " | tar -tvf - ./postinst");
    EXPECT_NE(postinst.out.find("rwxr-xr-x"), std::string::npos) << postinst.out;

    // lintian finds no error and no warning, and, among its notes, no missing hardening.
    const Outcome lint = run("lintian --info " + shell_quote(deb.string()));
    if (lint.status == 127 || lint.out.find("lintian: not found") != std::string::npos) {
        ADD_FAILURE() << "lintian is not installed (make deps installs it)";
    } else {
        EXPECT_EQ(lint.status, 0) << lint.out;
        EXPECT_FALSE(first_match(lint.out, "(^|\n)[EW]: ")) << lint.out;
        EXPECT_EQ(lint.out.find("hardening-"), std::string::npos) << lint.out;
        EXPECT_EQ(lint.out.find("binary-has-unneeded-section"), std::string::npos) << lint.out;
    }

    // Every option and command --help lists is offered.
    const Outcome help = run(shell_quote((root / "usr/bin/iicadj").string()) + " --help");
    const fs::path completion = root / "usr/share/bash-completion/completions/iicadj";
    const std::set<std::string> options = offers(completion, "iicadj --");
    int listed = 0;
    for (const Match& option : all_matches(help.out, "--[a-z][a-z0-9-]+")) {
        EXPECT_TRUE(options.count(option[0])) << option[0] << " is not offered";
        ++listed;
    }
    EXPECT_GT(listed, 10);
    const std::set<std::string> commands = offers(completion, "iicadj ''");
    const std::string listing = help.out.substr(0, help.out.find("\nOptions:"));
    int named = 0;
    for (const Match& command : all_matches(listing, "\n  ([a-z]+)[ \n]")) {
        EXPECT_TRUE(commands.count(command[1])) << command[1] << " is not offered";
        ++named;
    }
    EXPECT_GT(named, 3);
    EXPECT_EQ(offers(completion, "iicadj --simulate eeprom ''"), (std::set<std::string>{"dump", "backup", "restore"}));
    EXPECT_EQ(offers(completion, "iicadj --block ''"), (std::set<std::string>{"A8", "AA", "AC", "AE", "all"}));
}

// The completion as the source tree has it: files after -C DIR are DIR's (each -C relative
// to the last), -b offers the adapters' numbers, and records offers its report. /dev is the
// machine's, so the adapters are given by a compgen that answers for /dev/i2c-* alone.
TEST_F(Package, CompletionFollowsDirectoriesBusesAndCommands) {
    const fs::path script = fs::path(IICADJ_SOURCE_DIR) / "packaging/iicadj.bash-completion";
    fs::create_directories(dir_ / "bench/models");
    for (const char* f : {"bench/models/A.SFD", "bench/models/dump.txt", "bench/B.SFD", "C.SFD"}) std::ofstream(dir_ / f) << "x";
    const std::string here = "cd " + shell_quote(dir_.path().string()) + " && ";
    const std::string fake = "compgen() { if [[ $1 == -G && $2 == /dev/i2c-* ]]; then printf '%s\\n' /dev/i2c-0 "
                             "/dev/i2c-3 /dev/i2c-12; else builtin compgen \"$@\"; fi; }; ";
    const auto offered = [&](const std::string& words) { return offers(script, words, here, fake); };
    using Set = std::set<std::string>;
    EXPECT_EQ(offered("iicadj unit ''"), (Set{"C.SFD", "bench"}));
    EXPECT_EQ(offered("iicadj -C bench unit ''"), (Set{"B.SFD", "models"}));
    EXPECT_EQ(offered("iicadj -C bench --dir models edid write ''"), (Set{"A.SFD", "dump.txt"}));
    EXPECT_EQ(offered("iicadj -Cbench --dir = models --trace ''"), Set{});
    EXPECT_EQ(offered("iicadj -C bench -C ''"), Set{"models"});
    EXPECT_EQ(offered("iicadj -b ''"), (Set{"0", "3", "12"}));
    EXPECT_EQ(offered("iicadj --bus 1"), Set{"12"});
    EXPECT_EQ(offered("iicadj --i2c ''"), (Set{"/dev/i2c-0", "/dev/i2c-3", "/dev/i2c-12"}));
    EXPECT_EQ(offered("iicadj records ''"), (Set{"list", "show", "sync", "report"}));
}

TEST_F(Package, MakeInstallPutsEverythingUnderDestdirAndPrefix) {
    const fs::path dest = dir_ / "dest";
    const Outcome installed = run("DESTDIR=" + shell_quote(dest.string()) + " cmake --install " +
                              shell_quote(kBuild.string()) + " --prefix /opt/iicadj-test");
    ASSERT_EQ(installed.status, 0) << installed.out;
    for (const char* f : {"bin/iicadj", "share/man/man1/iicadj.1.gz", "share/bash-completion/completions/iicadj",
                          "share/doc/iicadj/README.md", "share/doc/iicadj/copyright", "share/iicadj/demo/MNT.WRK",
                          "lib/udev/rules.d/60-iicadj-i2c.rules", "lib/modules-load.d/iicadj.conf",
                          "lib/iicadj/modules/libiicadj_raster_paint.so"})
        EXPECT_TRUE(fs::exists(dest / "opt/iicadj-test" / f)) << f;
    for (const auto& e : fs::recursive_directory_iterator(dest))
        EXPECT_TRUE(e.path().string().starts_with((dest / "opt/iicadj-test").string()) ||
                    (dest / "opt/iicadj-test").string().starts_with(e.path().string()))
            << e.path();
    const Outcome page = run("gzip -dc " + shell_quote((dest / "opt/iicadj-test/share/man/man1/iicadj.1.gz").string()));
    EXPECT_EQ(page.status, 0) << page.out;
    EXPECT_NE(page.out.find("/opt/iicadj-test/share/iicadj/demo"), std::string::npos);
    EXPECT_EQ(page.out.find('@'), std::string::npos) << "a placeholder left";
}

}  // namespace
