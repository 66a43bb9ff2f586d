// The model-file commands: show, diff, export-edid, import-edid.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "model/sfd.h"

namespace {

namespace fs = std::filesystem;

// Runs the model-file commands on two identical copies of a demo model, A.SFD and B.SFD, and
// checks status, output and the bytes left in the files. One copy usually serves as source or
// reference while the other is changed, so a comparison shows exactly what a command touched.
// Tests reach into the record through offsetof on SFD, edit bytes, write the file back and run the
// command on it. Across them status 0 is success, 1 is a diff that found differences, and 2 is a
// refusal that leaves the files as they were.
class ModelCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::copy_file(fs::path(IICADJ_DEMO_DIR) / "CRT15S.SFD", "A.SFD");
        fs::copy_file(fs::path(IICADJ_DEMO_DIR) / "CRT15S.SFD", "B.SFD");
    }
    // Needs the ordered JSON type, which keeps keys as they were parsed; the plain type sorts them
    // and would hide a change of order.
    static std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        return keys;
    }
    // Signed, because it is added to iterators; where it indexes a vector it is cast back to
    // size_t.
    static std::ptrdiff_t edid_at() { return static_cast<std::ptrdiff_t>(offsetof(SFD, DDC_Data)); }
};

TEST_F(ModelCommands, ShowGivesItemsModesAndTheEdidChecksum) {
    RunResult r = run_args({"model", "show", "A.SFD"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("   1  H-SIZE          0x22  200        0     110\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("modes working: 1 2 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EDID checksum: ok"), std::string::npos) << r.out;

    Bytes rec = read_bytes("A.SFD");
    // One flipped bit in the last EDID byte makes the checksum wrong and leaves the rest of the
    // block intact. Show still ends with 0: it reports the record and does not judge it, unlike
    // edid decode.
    rec[static_cast<std::size_t>(edid_at() + 127)] ^= 1;
    write_bytes("A.SFD", rec);
    r = run_args({"model", "show", "--json", "A.SFD"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Read back by the JSON library: the documented keys in the documented order.
    const auto record = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(keys_of(record), (std::vector<std::string>{"file", "items", "geometry", "modes", "edid"}));
    EXPECT_EQ(record["file"], "A.SFD");
    ASSERT_EQ(record["items"].size(), 40u);
    EXPECT_EQ(keys_of(record["items"][1]), (std::vector<std::string>{"item", "title", "vcp", "max", "max_msb", "stored"}));
    // The text dump pins order, types and values at once. The code appears as decimal 34 here and
    // as 0x22 in the table above.
    EXPECT_EQ(record["items"][1].dump(), R"({"item":1,"title":"H-SIZE","vcp":34,"max":200,"max_msb":0,"stored":110})");
    // An item without a title gets null for its stored value too, not 0, which could be taken for
    // a real setting.
    EXPECT_EQ(record["items"][39].dump(), R"({"item":39,"title":null,"vcp":0,"max":0,"max_msb":0,"stored":null})");
    EXPECT_EQ(record["geometry"].size(), 6u);
    ASSERT_EQ(record["modes"].size(), 30u);
    // Modes count from 1 and the array from 0, so index 29 is mode 30.
    EXPECT_EQ(record["modes"][29].dump(), R"({"mode":30,"works":false})");
    EXPECT_EQ(keys_of(record["edid"]),
              (std::vector<std::string>{"checksum_ok", "checksum", "expected_checksum", "hex", "decoded"}));
    EXPECT_EQ(record["edid"]["checksum_ok"], false);
    EXPECT_EQ(record["edid"]["decoded"]["checksum_ok"], false);
    // Two hex digits for each of the 128 bytes.
    EXPECT_EQ(record["edid"]["hex"].get<std::string>().size(), 256u);
    EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
}

// A file name's UTF-8 is passed through as it is; a byte that is no UTF-8 (a Latin-1 name)
// becomes U+FFFD, so a JSON parser always takes the output.
TEST_F(ModelCommands, JsonKeepsAUtf8FileNameAndReplacesALatin1Byte) {
    // C3 A9 is é in UTF-8 and passes unchanged. E9 alone is é in Latin-1 but an incomplete
    // sequence in UTF-8, so it comes out as EF BF BD, the encoding of U+FFFD.
    const std::pair<std::string, std::string> names[] = {
        {"caf\xC3\xA9.SFD", "caf\xC3\xA9.SFD"},
        {"caf\xE9.SFD", "caf\xEF\xBF\xBD.SFD"},
    };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(shown);
        fs::copy_file("A.SFD", name);
        const RunResult r = run_args({"model", "show", "--json", name});
        ASSERT_EQ(r.status, 0) << r.err;
        // Escaping byte by byte would turn C3 A9 into two separate characters, which a parser
        // accepts but reads as a different name.
        EXPECT_EQ(r.out.find("\\u00"), std::string::npos) << "a byte escaped on its own";
        nlohmann::json record;
        ASSERT_NO_THROW(record = nlohmann::json::parse(r.out));
        EXPECT_EQ(record["file"].get<std::string>(), shown);
    }
}

// Identical files give status 0 and no output, files that differ give 1, and a file that is no
// model record gives 2, so a script can tell a difference from a failure.
TEST_F(ModelCommands, DiffNamesEachFieldThatDiffers) {
    RunResult r = run_args({"model", "diff", "A.SFD", "B.SFD"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    Bytes rec = read_bytes("B.SFD");
    rec[offsetof(SFD, SaveADJData) + 15] = 7;
    // A mode entry takes 13 bytes: mode 4 is index 3, and 13 * 3 + 12 is the last byte of its
    // entry.
    rec[offsetof(SFD, MData) + 13 * 3 + 12] ^= 1;  // mode 4's Work flag
    // The value is 16-bit, signed and little-endian: 100 is 0x0064, and a high byte of 0x80 makes
    // it 0x8064, which is 32868 - 65536 = -32668.
    rec[offsetof(SFD, Cal_Mnt) + 1] = 0x80;          // the high byte of the first geometry value
    write_bytes("B.SFD", rec);
    r = run_args({"model", "diff", "A.SFD", "B.SFD"});
    EXPECT_EQ(r.status, 1);
    // The edits above were made in the opposite order, so the report follows an order of its own.
    EXPECT_EQ(r.out,
              "Cal_Mnt[0][0] (geometry value 0): 100 -> -32668\n"
              "MData[3].Work (mode 4 works): 0x01 -> 0x00\n"
              "SaveADJData[15] (R-DRIVE stored value): 0xC8 -> 0x07\n");
    write_bytes("C.SFD", Bytes(1000, 0));
    EXPECT_EQ(run_args({"model", "diff", "A.SFD", "C.SFD"}).status, 2);
}

// Export must give the record's 128 EDID bytes as they are. Import must put a block back with its
// checksum repaired and leave the rest of the record alone.
TEST_F(ModelCommands, ExportAndImportTheEdid) {
    ASSERT_EQ(run_args({"model", "export-edid", "A.SFD", "e.bin"}).status, 0);
    const Bytes rec = read_bytes("A.SFD");
    Bytes edid(rec.begin() + edid_at(), rec.begin() + edid_at() + 128);
    EXPECT_EQ(read_bytes("e.bin"), edid);

    edid[0x10] = 0x42;  // a new week of manufacture, the checksum now wrong
    write_bytes("e.bin", edid);
    const RunResult r = run_args({"model", "import-edid", "B.SFD", "e.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes after = read_bytes("B.SFD");
    ASSERT_EQ(after.size(), rec.size());
    // The warning names the checksum found and the one stored. The first can be taken from the old
    // record, since the edit at 0x10 left byte 127 as it was.
    std::array<char, 80> warning{};
    std::snprintf(warning.data(), warning.size(), "wrong EDID checksum (0x%02X); stored 0x%02X\n",
                  rec[static_cast<std::size_t>(edid_at() + 127)], after[static_cast<std::size_t>(edid_at() + 127)]);
    EXPECT_NE(r.err.find(warning.data()), std::string::npos) << r.err;
    EXPECT_EQ(after[static_cast<std::size_t>(edid_at() + 0x10)], 0x42);
    // This sum includes the checksum byte, so a valid block gives 0 modulo 256.
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i) sum += after[static_cast<std::size_t>(edid_at() + i)];
    EXPECT_EQ(sum % 256, 0u);
    // Counted over the whole record, so a stray write outside the EDID would show as well.
    int changed = 0;
    for (std::size_t i = 0; i < rec.size(); ++i) changed += rec[i] != after[i];
    EXPECT_EQ(changed, 2) << "the byte and the checksum";
}

// An export never replaces a model file by mistake (the arguments the wrong way round, a
// second model named as the output): an existing .SFD in any case or a 1253-byte file is
// refused with status 2 and left whole, unless --force.
TEST_F(ModelCommands, ExportRefusesToReplaceAModelFileUnlessForced) {
    const Bytes model = read_bytes("B.SFD");
    write_bytes("lower.sfd", model);
    write_bytes("record.bin", model);
    // The first two carry the extension, in either case; record.bin has only its size to give it
    // away.
    for (const char* out : {"B.SFD", "lower.sfd", "record.bin"}) {
        SCOPED_TRACE(out);
        const RunResult r = run_args({"model", "export-edid", "A.SFD", out});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string(out) + " is a model file"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
        EXPECT_EQ(read_bytes(out), model);
    }
    const RunResult forced = run_args({"model", "export-edid", "--force", "A.SFD", "B.SFD"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // The forced export replaces the whole file: 128 bytes remain, not a record with a new EDID in
    // it.
    EXPECT_EQ(read_bytes("B.SFD").size(), 128u);
    write_bytes("old.bin", Bytes(128, 0));  // an earlier export is replaced as before
    EXPECT_EQ(run_args({"model", "export-edid", "A.SFD", "old.bin"}).status, 0);
    EXPECT_EQ(run_args({"model", "show", "--force", "A.SFD"}).status, 2) << "--force is export-edid's alone";
}

// A model file that is a link out of the working directory is read, never saved, and the
// refusal says why.
TEST_F(ModelCommands, ASaveThroughALinkOutOfTheDirectorySaysWhy) {
    // Beside the working directory and named after it, so tests running in sibling directories do
    // not share the file.
    const fs::path outside = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-out.SFD");
    fs::copy_file("A.SFD", outside);
    fs::create_symlink(outside, "olink.SFD");
    // A good EDID from a good model, so the link is the only reason left to refuse.
    ASSERT_EQ(run_args({"model", "export-edid", "A.SFD", "e.bin"}).status, 0);
    const RunResult r = run_args({"model", "import-edid", "olink.SFD", "e.bin"});
    // It lies outside the working directory, so the test removes it itself, once the command has
    // run.
    fs::remove(outside);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot save olink.SFD: it is a symbolic link to " + outside.string() +
                         ", outside the working directory"),
              std::string::npos)
        << r.err;
}

// Each pair has something wrong with it: a block one byte short or long of 128, a missing file, a
// directory, or a model one byte short of 1253. The files are compared after all the runs, so a
// change by any of them is caught.
TEST_F(ModelCommands, ABadImportLeavesTheModelFileByteIdentical) {
    const Bytes before = read_bytes("A.SFD");
    write_bytes("short.bin", Bytes(127, 0));
    write_bytes("long.bin", Bytes(129, 0));
    fs::create_directory("dir.bin");
    write_bytes("SHORT.SFD", Bytes(1252, 0));
    for (const auto& args : std::vector<std::vector<std::string>>{{"A.SFD", "short.bin"},
                                                                   {"A.SFD", "long.bin"},
                                                                   {"A.SFD", "missing.bin"},
                                                                   {"A.SFD", "dir.bin"},
                                                                   {"SHORT.SFD", "long.bin"}}) {
        SCOPED_TRACE(args[1]);
        const RunResult r = run_args({"model", "import-edid", args[0], args[1]});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(read_bytes("A.SFD"), before);
    EXPECT_EQ(read_bytes("SHORT.SFD"), Bytes(1252, 0));
    // No file with a leading dot may remain, such as a temporary copy from a save that was given
    // up.
    for (const auto& e : fs::directory_iterator(".")) EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

}  // namespace
