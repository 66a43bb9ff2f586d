// Model and work files: start-up load, saving, the work-file word, derived names, the
// failure rows, safe saves and the rules for names from outside.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "model/files.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "model_fixture.h"

namespace {

// True for an empty vector too.
bool all_zero(const std::vector<std::uint8_t>& b) {
    return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs `body` as an ordinary user: in a child that drops root (the suite runs as root in
// CI), or here when the tests already run unprivileged. True when body returned true.
bool as_ordinary_user(const std::function<bool()>& body) {
    // The child shares the files with the parent but not the memory. What body changes in
    // variables is lost with it, so body has to look at popups and the like itself and return the
    // answer.
    if (::geteuid() != 0) return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. The root user's extra groups go first, or they would still grant access.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
        bool ok = false;
        // An exception must end here. Otherwise the child would unwind into the test runner and go
        // on as a second copy of it.
        try {
            // If a step of the drop failed, body does not run, so it cannot pass with root's
            // rights.
            ok = dropped && body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child killed by a signal and a non-zero exit all count as false.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Tells a file written in place from one replaced by a rename: only the first keeps its inode. A
// path that cannot be examined gives 0.
ino_t inode_of(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class WorkFileTest : public ModelDirTest {};

TEST_F(WorkFileTest, NoWorkFileGivesNonameAndAZeroRecord) {
    keys({key_of_char('x')});  // the message waits for a key
    run([] { model_set(0); });
    EXPECT_EQ(popups(), std::vector<std::string>{" Can't Open Model File "});
    // The message took the queued key, so it did wait for one.
    EXPECT_EQ(keys_.left(), 0u);
    EXPECT_STREQ(workname, "NONAME.SFD");
    EXPECT_TRUE(all_zero(fdata_bytes()));
    // The name is set to the right in the 12 columns from 45 to 56: ten characters and two blanks.
    EXPECT_EQ(row_text(0, 45, 56), "  NONAME.SFD");
    EXPECT_TRUE(dir_names().empty());  // no work file is made at start-up

    // A later save makes the file under the fallback name and writes the whole record.
    FDATA.SaveADJData[0] = 42;
    run([] { data_save_auto(); });
    ASSERT_EQ(dir_names(), std::vector<std::string>{"NONAME.SFD"});
    EXPECT_EQ(file_bytes("NONAME.SFD"), fdata_bytes());
}

TEST_F(WorkFileTest, StartUpLoadsTheNamedModelAndShowsItsName) {
    // The work file names ABC.DAT, but the record is read from ABC.SFD, the name derived from it.
    write_text("MNT.WRK", "ABC.DAT");
    write_bytes("ABC.SFD", pattern_image(5));
    run([] { model_set(0); });
    EXPECT_TRUE(popups().empty());
    EXPECT_STREQ(workname, "ABC.DAT");
    EXPECT_EQ(fdata_bytes(), pattern_image(5));
    EXPECT_EQ(row_text(0, 45, 56), "     ABC.DAT");
    // The colour covers the whole field, the blanks before the name included.
    for (int x = 45; x <= 56; ++x) EXPECT_EQ(attr_at(x, 0), 0x75);
}

// The name stays although nothing could be loaded, and that is what lets the later save create the
// file.
TEST_F(WorkFileTest, MissingModelFileKeepsTheNameAndALaterSaveCreatesIt) {
    write_text("MNT.WRK", "ABC.DAT");
    run([] { model_set(0); });
    EXPECT_EQ(popups(), std::vector<std::string>{" Can't Open File "});
    EXPECT_STREQ(workname, "ABC.DAT");
    EXPECT_TRUE(all_zero(fdata_bytes()));

    FDATA.ADJ_Data[2][3] = 99;
    run([] { data_save_auto(); });
    EXPECT_EQ(file_bytes("ABC.SFD"), fdata_bytes());
}

// Leading white space is skipped, and the word ends at white space, at a zero byte or after 22
// characters: 30 times W gives 22.
TEST_F(WorkFileTest, FirstWordRules) {
    const std::string long_word(30, 'W');
    struct Case {
        std::string content;
        std::string word;
    } cases[] = {
        {"ABC.DAT", "ABC.DAT"},
        {"  ABC.DAT  XYZ\n", "ABC.DAT"},
        {"\r\n\t\v\fMODEL.DAT\r\n", "MODEL.DAT"},
        {"", ""},
        {"   \n", ""},
        {long_word + " X", std::string(22, 'W')},
        {std::string("AB\0CD", 5), "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        write_text("MNT.WRK", c.content);
        // An old name is put in first, so the empty results show that it was overwritten and not
        // just left alone.
        std::strcpy(workname, "PREVIOUS");
        run([] { model_set(0); });
        EXPECT_EQ(std::string(workname), c.word);
    }
}

TEST_F(WorkFileTest, RecordingWritesTheNameWithoutALineEnd) {
    // The old text is longer than the new name, so a write without truncation would leave its tail
    // behind.
    write_text("MNT.WRK", "SOMETHING.DAT LONGER THAN THE NEW NAME\n");
    std::strcpy(workname, "ABC.DAT");
    run([] { model_set(1); });
    EXPECT_EQ(file_text("MNT.WRK"), "ABC.DAT");
    EXPECT_EQ(row_text(0, 45, 56), "     ABC.DAT");
    EXPECT_EQ(dir_names(), std::vector<std::string>{"MNT.WRK"});
}

// Four characters are dropped whatever they are, with no search for a dot: MODEL loses ODEL and
// becomes M.SFD. A name of four characters or fewer leaves just .SFD.
TEST(DerivedName, DropsFourCharactersAndAppendsSfd) {
    const std::pair<const char*, const char*> cases[] = {
        {"MODEL.DAT", "MODEL.SFD"}, {"MODEL.SFD", "MODEL.SFD"}, {"MODEL", "M.SFD"},
        {"ABCD", ".SFD"},           {"AB", ".SFD"},             {"", ".SFD"},
        {"abc.DAT", "abc.SFD"},
    };
    for (auto [work, file] : cases) EXPECT_EQ(model_file_name(work), file) << work;
}

TEST_F(WorkFileTest, SaveGoesToTheDerivedName) {
    std::strcpy(workname, "MODEL");
    FDATA.SaveADJData[1] = 7;
    run([] { data_save_auto(); });
    EXPECT_EQ(dir_names(), std::vector<std::string>{"M.SFD"});
}

class SafeSaveTest : public ModelDirTest {};

// A save can break at any of four steps. At each of them the old file must survive whole, for the
// model file as well as for MNT.WRK.
TEST_F(SafeSaveTest, EveryFailedStepKeepsTheOldFileAndSaysSo) {
    const SaveFault faults[] = {SaveFault::Create, SaveFault::Write, SaveFault::Flush, SaveFault::Rename};
    const auto old_image = pattern_image(2);
    for (SaveFault f : faults) {
        SCOPED_TRACE(static_cast<int>(f));
        write_bytes("OLD.SFD", old_image);
        write_text("MNT.WRK", "OLD.DAT");
        std::strcpy(workname, "OLD.DAT");
        FDATA.SaveADJData[0] = static_cast<std::uint8_t>(~old_image[1223]);
        // Drops what the last save showed, so popups() speaks for the next one alone.
        waits_.clear();
        // The fault stays set for both saves below, until None is injected.
        inject_save_fault(f);
        run([] { data_save_auto(); });
        EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
        waits_.clear();
        // A new name makes it visible whether MNT.WRK was touched: it must still say OLD.DAT.
        std::strcpy(workname, "NEW.DAT");
        run([] { model_set(1); });
        EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
        EXPECT_EQ(row_text(0, 45, 56), "     NEW.DAT");  // the title bar shows the new name all the same
        inject_save_fault(SaveFault::None);
        EXPECT_EQ(file_bytes("OLD.SFD"), old_image);
        EXPECT_EQ(file_text("MNT.WRK"), "OLD.DAT");
        EXPECT_EQ(dir_names(), (std::vector<std::string>{"MNT.WRK", "OLD.SFD"}));  // no temporary left
    }
}

// A save that puts a new file in the old one's place has to carry the mode over, or the file would
// end up with the default one.
TEST_F(SafeSaveTest, SaveKeepsTheFilesPermissions) {
    write_bytes("P.SFD", pattern_image(6));
    ::chmod("P.SFD", 0640);
    std::strcpy(workname, "P.DAT");
    run([] { data_save_auto(); });
    struct stat st {};
    ASSERT_EQ(::stat("P.SFD", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(file_bytes("P.SFD"), fdata_bytes());
}

// A rename onto LINK.SFD would replace the link by a plain file and leave the real one old. The
// link must remain and the bytes must reach store/REAL.SFD.
TEST_F(SafeSaveTest, LinkedModelFileIsWrittenWhereItLives) {
    std::filesystem::create_directory("store");
    write_bytes("store/REAL.SFD", pattern_image(3));
    std::filesystem::create_symlink("store/REAL.SFD", "LINK.SFD");
    std::strcpy(workname, "LINK.DAT");
    FDATA.SaveADJData[4] = 0x44;
    run([] { data_save_auto(); });
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(std::filesystem::is_symlink("LINK.SFD"));
    EXPECT_EQ(file_bytes("store/REAL.SFD"), fdata_bytes());
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"LINK.SFD", "store"}));
    // One entry: no temporary was left beside the real file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("store"), std::filesystem::directory_iterator()), 1);
}

TEST_F(SafeSaveTest, DirectoryThatIsGoneFailsTheSave) {
    std::strcpy(workname, "OLD.DAT");
    std::filesystem::create_directory("gone");
    // The process stands in a directory that is then removed, so no file can be created there.
    std::filesystem::current_path("gone");
    std::filesystem::remove(dir_ / "gone");
    run([] { data_save_auto(); });
    // Back to a directory that exists before anything else uses relative paths.
    std::filesystem::current_path(dir_);
    EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
}

// A directory the technician may not write, holding a model file he may: the file is
// overwritten in place.
TEST_F(SafeSaveTest, WritableFileInAReadOnlyDirectoryIsSavedInPlace) {
    write_bytes("OLD.SFD", pattern_image(4));
    const ino_t before = inode_of("OLD.SFD");
    // For root the file goes to the ordinary user while the directory stays root's, so the child
    // may write the one and not the other. An unprivileged run gets the same by closing its own
    // directory.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("OLD.SFD", kNobody, kNoGroup), 0);
        ::chmod(".", 0755);
    } else {
        ::chmod(".", 0555);
    }
    std::strcpy(workname, "OLD.DAT");
    // Changed before the fork, so the child saves the same record that the parent compares with
    // later.
    FDATA.Cal_Mnt[0][0] = 5;
    const bool saved = as_ordinary_user([this] {
        // The popups are read inside, because those of a child never reach the parent.
        run([] { data_save_auto(); });
        return popups().empty();
    });
    ::chmod(".", 0755);
    EXPECT_TRUE(saved);
    EXPECT_EQ(file_bytes("OLD.SFD"), fdata_bytes());
    // The same inode proves an overwrite in place; a replacement was not possible here.
    EXPECT_EQ(inode_of("OLD.SFD"), before);
    EXPECT_EQ(dir_names(), std::vector<std::string>{"OLD.SFD"});
}

// A file nobody may write stays as it is, also when root saves.
TEST_F(SafeSaveTest, ReadOnlyModelFileIsNotReplacedEvenByRoot) {
    // Permission bits do not stop root from writing, so the refusal has to come from looking at
    // the mode.
    write_bytes("RO.SFD", pattern_image(6));
    ::chmod("RO.SFD", 0444);
    std::strcpy(workname, "RO.DAT");
    run([] { data_save_auto(); });
    EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
    EXPECT_EQ(file_bytes("RO.SFD"), pattern_image(6));
    EXPECT_EQ(dir_names(), std::vector<std::string>{"RO.SFD"});
}

// Root saving a technician's file leaves it his, and his to save again; a hard link stays
// one file with the other name, and a longer file is cut to the record.
TEST_F(SafeSaveTest, OwnerGroupModeAndHardLinksAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    auto longer = pattern_image(7);
    // Longer than a record, so a save in place that does not truncate would leave 0xAB bytes at
    // the end.
    longer.resize(2000, 0xAB);
    write_bytes("OWN.SFD", longer);
    ASSERT_EQ(::chown("OWN.SFD", kNobody, kNoGroup), 0);
    ::chmod("OWN.SFD", 0640);
    // The two files differ in their links: SOLE.SFD has one name, while OWN.SFD gets a second one
    // below and must stay joined to it.
    write_bytes("SOLE.SFD", pattern_image(8));
    ASSERT_EQ(::chown("SOLE.SFD", kNobody, kNoGroup), 0);
    ASSERT_EQ(::link("OWN.SFD", "TWIN.SFD"), 0);
    ::chmod(".", 0777);

    for (const char* work : {"OWN.DAT", "SOLE.DAT"}) {
        SCOPED_TRACE(work);
        std::strcpy(workname, work);
        // O or S, so the two saves write different records.
        FDATA.SaveADJData[3] = static_cast<std::uint8_t>(work[0]);
        waits_.clear();
        run([] { data_save_auto(); });
        EXPECT_TRUE(popups().empty());
        struct stat st {};
        ASSERT_EQ(::stat(model_file_name(work).c_str(), &st), 0);
        // Root did the writing, yet owner and group must be those from before.
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNoGroup);
        EXPECT_EQ(file_bytes(model_file_name(work)), fdata_bytes());
    }
    struct stat st {};
    ASSERT_EQ(::stat("OWN.SFD", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Still two names on one inode, so the save went into the shared file and TWIN.SFD shows the
    // new, shortened contents.
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(inode_of("TWIN.SFD"), st.st_ino);
    EXPECT_EQ(file_bytes("TWIN.SFD").size(), kSfdSize);

    std::strcpy(workname, "SOLE.DAT");
    // Set before the fork, so the child has a new value to save and to compare.
    FDATA.SaveADJData[3] = 0x55;
    EXPECT_TRUE(as_ordinary_user([this] {
        waits_.clear();
        run([] { data_save_auto(); });
        return popups().empty() && file_bytes("SOLE.SFD") == fdata_bytes();
    })) << "the owner could not save his file after root did";
}

// A model file or MNT.WRK that is a symbolic link: written through only when the link
// leads to a file inside the working directory; a dangling one there gets its target made.
TEST_F(SafeSaveTest, SymbolicLinksAreWrittenThroughOnlyInsideTheWorkingDirectory) {
    // A neighbour of the working directory, so both ../ and an absolute path can lead to it.
    const std::filesystem::path outside_dir = dir_.string() + "-outside";
    std::filesystem::create_directory(outside_dir);
    write_bytes(outside_dir / "VICTIM", pattern_image(9));
    std::filesystem::create_directory("store");
    // A link, where it points and whether a save through it may succeed.
    struct Case {
        const char* name;
        std::string target;
        bool saved;
        std::filesystem::path lands;  // where the bytes go, or what must stay unchanged
    } cases[] = {
        {"IN.SFD", "store/REAL.SFD", true, "store/REAL.SFD"},
        {"NEW.SFD", "store/NEW.SFD", true, "store/NEW.SFD"},
        {"UP.SFD", "../" + dir_.filename().string() + "-outside/VICTIM", false, outside_dir / "VICTIM"},
        {"ABS.SFD", (outside_dir / "VICTIM").string(), false, outside_dir / "VICTIM"},
        {"GONE.SFD", (outside_dir / "MADE").string(), false, outside_dir / "MADE"},
        {"CHAIN.SFD", "IN2.SFD", false, outside_dir / "VICTIM"},
    };
    write_bytes("store/REAL.SFD", pattern_image(3));
    // A link inside the directory that leads out of it. CHAIN.SFD points here, so looking at the
    // first step alone would wrongly let it pass.
    std::filesystem::create_symlink(outside_dir / "VICTIM", "IN2.SFD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_symlink(c.target, c.name);
        waits_.clear();
        // Turns the link's name into a work name that derives back to it: UP.SFD becomes UP.DAT,
        // and the save goes to UP.SFD.
        std::strcpy(workname, (std::string(c.name).substr(0, std::strlen(c.name) - 4) + ".DAT").c_str());
        FDATA.SaveADJData[9] = static_cast<std::uint8_t>(c.name[0]);
        run([] { data_save_auto(); });
        // Saved or refused, the link itself must not be replaced by a file.
        EXPECT_TRUE(std::filesystem::is_symlink(c.name));
        if (c.saved) {
            EXPECT_TRUE(popups().empty());
            EXPECT_EQ(file_bytes(c.lands), fdata_bytes());
        } else {
            EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
            // This target never existed, so a refused save must not have created it; the others
            // must keep their old bytes.
            if (c.lands.filename() == "MADE")
                EXPECT_FALSE(std::filesystem::exists(c.lands));
            else
                EXPECT_EQ(file_bytes(c.lands), pattern_image(9));
        }
    }
    // The work file follows the same rule: first a link that leads out, then a dangling one whose
    // target lies inside.
    std::filesystem::create_symlink(outside_dir / "VICTIM", "MNT.WRK");
    std::strcpy(workname, "IN.DAT");
    waits_.clear();
    run([] { model_set(1); });
    EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
    EXPECT_EQ(file_bytes(outside_dir / "VICTIM"), pattern_image(9));
    // Removes the link, not the file it points to.
    std::filesystem::remove("MNT.WRK");
    std::filesystem::create_symlink("store/WORK", "MNT.WRK");
    waits_.clear();
    run([] { model_set(1); });
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(file_text("store/WORK"), "IN.DAT");
    EXPECT_TRUE(std::filesystem::is_symlink("MNT.WRK"));
    // VICTIM is still alone there: neither a target nor a temporary was made outside.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside_dir), std::filesystem::directory_iterator()), 1);
    // It lies beside the test's directory, not in it, so it is removed here by hand.
    std::filesystem::remove_all(outside_dir);
}

class NameRuleTest : public ModelDirTest {};

TEST_F(NameRuleTest, WorkNameThatLeavesTheDirectoryOpensAndWritesNothing) {
    std::filesystem::create_directory("bench");
    // The bait: a program that followed ../ESC.DAT would load this file and later overwrite it.
    write_bytes("ESC.SFD", pattern_image(8));  // one level up from where the program runs
    std::filesystem::current_path("bench");
    // Both kinds of slash are refused, and so is a path to a subdirectory, which would not even
    // leave.
    const char* names[] = {"../ESC.DAT", "..\\ESC.DAT", "/tmp/ESC.DAT", "sub/ESC.DAT"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        write_text("MNT.WRK", name);
        waits_.clear();
        run([] { model_set(0); });
        EXPECT_EQ(popups(), std::vector<std::string>{" Can't Open File "});
        // The name is kept as written in the work file, so the save below has to refuse it again
        // by itself.
        EXPECT_STREQ(workname, name);
        EXPECT_TRUE(all_zero(fdata_bytes()));
        waits_.clear();
        run([] { data_save_auto(); });
        EXPECT_EQ(popups(), std::vector<std::string>{" Can't Save File "});
    }
    std::filesystem::current_path(dir_);
    EXPECT_EQ(file_bytes("ESC.SFD"), pattern_image(8));
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"ESC.SFD", "bench"}));
    // Just MNT.WRK: the refused saves created nothing under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("bench"), std::filesystem::directory_iterator()), 1);
}

// The derived name is ABC.SFD, but the disk has abc.sfd. The save has to go back into that file,
// or a second one differing in case would appear.
TEST_F(NameRuleTest, ModelFileIsFoundWhateverItsCaseAndSavedBackIntoIt) {
    write_text("mnt.wrk", "ABC.DAT");
    write_bytes("abc.sfd", pattern_image(10));
    run([] { model_set(0); });
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(fdata_bytes(), pattern_image(10));
    FDATA.SaveADJData[2] = 1;
    run([] { data_save_auto(); });
    std::strcpy(workname, "ABC.DAT");
    run([] { model_set(1); });
    // Still two files: both the model and the work file were written under the spelling they had.
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"abc.sfd", "mnt.wrk"}));
    EXPECT_EQ(file_bytes("abc.sfd"), fdata_bytes());
}

TEST_F(NameRuleTest, OfNamesDifferingInCaseTheWorkNamesOwnSpellingWins) {
    // Decoys whose base differs from the work name's only in case, in several extension cases,
    // so that directory order alone would almost never pick the right file.
    for (const char* base : {"ABC", "Abc", "aBc", "abC", "ABc", "AbC", "aBC"})
        for (const char* ext : {".SFD", ".sfd", ".Sfd", ".sFD"}) write_bytes(std::string(base) + ext, pattern_image(1));
    // The one file whose base is spelled like the work name. The derived abc.SFD does not exist
    // exactly, so the base has to decide even though the extension differs in case.
    write_bytes("abc.sfd", pattern_image(2));
    write_text("MNT.WRK", "abc.DAT");
    run([] { model_set(0); });
    EXPECT_EQ(fdata_bytes(), pattern_image(2));
    FDATA.SaveADJData[0] = 0x42;
    run([] { data_save_auto(); });
    // The save picks the same file as the load, leaves the decoy ABC.SFD alone and does not create
    // abc.SFD.
    EXPECT_EQ(file_bytes("abc.sfd"), fdata_bytes());
    EXPECT_EQ(file_bytes("ABC.SFD"), pattern_image(1));
    EXPECT_FALSE(std::filesystem::exists("abc.SFD"));
}
