// Model selection: the File View window, its scrolling, choosing and leaving, and which
// files it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/files.h"
#include "model/select.h"
#include "model_fixture.h"

namespace {

constexpr int kFirstRow = 11;
constexpr int kLastRow = 16;

// The name shown on a list row (columns 28 to 40), without the trailing blanks.
std::string shown(const ScreenCells& s, int row) {
    std::string t = text_of(s, row, 28, 40);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The rows whose cells 28 to 39 carry the highlight.
int highlighted_row(const ScreenCells& s) {
    int found = -1;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        bool all = true;
        for (int x = 28; x <= 39; ++x) all = all && attr_of(s, x, row) == 0x4F;
        if (all) {
            if (found != -1) return -2;  // more than one
            found = row;
        }
    }
    return found;
}

}  // namespace

class SelectTest : public ModelDirTest {
protected:
    // Makes model files and returns them in the order the list will show them.
    std::vector<std::string> make_models(int n, const char* fmt = "M%02d.SFD") {
        for (int i = 1; i <= n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, fmt, i);
            write_bytes(name, pattern_image(static_cast<std::uint8_t>(i)));
        }
        std::vector<std::string> order;
        for (const str_data& d : list_matching_files("*.sfd")) order.push_back(d.ch);
        return order;
    }

    // The visible rows, in order, and the highlighted row, before key k was taken.
    std::vector<std::string> rows_before(std::size_t k) const {
        std::vector<std::string> out;
        for (int row = kFirstRow; row <= kLastRow; ++row) out.push_back(shown(keys_.reads.at(k).cells, row));
        return out;
    }
    int highlight_before(std::size_t k) const { return highlighted_row(keys_.reads.at(k).cells); }

    static std::vector<std::string> window(const std::vector<std::string>& order, int from, int n) {
        std::vector<std::string> out(order.begin() + from, order.begin() + from + n);
        out.resize(6);
        return out;
    }
};

TEST_F(SelectTest, WindowLayout) {
    make_models(3);
    keys({keys::kEsc});
    run([] { change_model(); });
    const ScreenCells& s = keys_.reads.at(0).cells;
    EXPECT_EQ(text_of(s, 9, 28, 38), " File View ");
    EXPECT_EQ(attr_of(s, 28, 9), 0x1E);
    EXPECT_EQ(text_of(s, 8, 26, 41), "\xDA" + std::string(14, '\xC4') + "\xBF");
    EXPECT_EQ(text_of(s, 10, 26, 41), "\xC3" + std::string(14, '\xC4') + "\xB4");
    EXPECT_EQ(text_of(s, 17, 26, 41), "\xC0" + std::string(14, '\xC4') + "\xD9");
    for (int row = 9; row <= 18; ++row) EXPECT_EQ(attr_of(s, 42, row), 0x0F) << row;
    for (int col = 27; col <= 41; ++col) EXPECT_EQ(attr_of(s, col, 18), 0x0F) << col;
    // Rows that hold a file are green over columns 27 to 40; the rest stay blue.
    for (int col = 27; col <= 40; ++col) {
        EXPECT_EQ(attr_of(s, col, 12), 0x2F);
        EXPECT_EQ(attr_of(s, col, 14), 0x14);
    }
    EXPECT_EQ(attr_of(s, 27, 11), 0x2F);
    EXPECT_EQ(attr_of(s, 40, 11), 0x2F);
}

TEST_F(SelectTest, ThreeFilesWrapAroundBothWays) {
    const auto order = make_models(3);
    keys({keys::kUp, keys::kDown, keys::kEsc});
    run([] { change_model(); });
    EXPECT_EQ(rows_before(0), window(order, 0, 3));
    EXPECT_EQ(highlight_before(0), 11);
    EXPECT_EQ(rows_before(1), window(order, 0, 3));  // Up on the first: the third, on row 13
    EXPECT_EQ(highlight_before(1), 13);
    EXPECT_EQ(highlight_before(2), 11);               // Down on the third: the first
}

TEST_F(SelectTest, NineFilesScrollOneAtATimeAndJumpHomeAndEnd) {
    const auto order = make_models(9);
    for (int i = 0; i < 6; ++i) keys({keys::kDown});
    for (int i = 0; i < 6; ++i) keys({keys::kUp});
    keys({keys::kEnd, keys::kHome, keys::kEsc});
    run([] { change_model(); });

    EXPECT_EQ(rows_before(5), window(order, 0, 6));  // five Downs: the sixth on row 16
    EXPECT_EQ(highlight_before(5), 16);
    EXPECT_EQ(rows_before(6), window(order, 1, 6));  // one more: files 2 to 7, the seventh on 16
    EXPECT_EQ(highlight_before(6), 16);
    EXPECT_EQ(rows_before(11), window(order, 1, 6));  // five Ups: the second on the top row
    EXPECT_EQ(highlight_before(11), 11);
    EXPECT_EQ(rows_before(12), window(order, 0, 6));  // Up from the top row scrolls back one
    EXPECT_EQ(highlight_before(12), 11);
    EXPECT_EQ(rows_before(13), window(order, 3, 6));  // End: files 4 to 9, the ninth on 16
    EXPECT_EQ(highlight_before(13), 16);
    EXPECT_EQ(rows_before(14), window(order, 0, 6));  // Home: files 1 to 6, the first
    EXPECT_EQ(highlight_before(14), 11);
    // Drawing upward never reaches the title, the separator or the frame.
    const ScreenCells& end = keys_.reads.at(13).cells;
    EXPECT_EQ(text_of(end, 9, 28, 38), " File View ");
    EXPECT_EQ(static_cast<std::uint8_t>(text_of(end, 10, 27, 27)[0]), 0xC4);
}

TEST_F(SelectTest, OneFileMovementKeysChangeNothingAndEnterChoosesIt) {
    const auto order = make_models(1);
    keys({keys::kUp, keys::kDown, keys::kHome, keys::kEnd, keys::kLeft, key_of_char('a'), keys::kEnter});
    run([] { change_model(); });
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(keys_.reads[k].cells, keys_.reads[0].cells) << k;
    }
    EXPECT_STREQ(workname, "M01.DAT");
}

TEST_F(SelectTest, ChoosingAFileLoadsItRecordsItAndLeavesNoTrace) {
    const auto order = make_models(3, "MOD%d.SFD");
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) put_cell(x, y, static_cast<std::uint8_t>('a' + (x + y) % 26), 0x07);
    const ScreenCells before = g_screen.cells;
    keys({keys::kDown, keys::kEnter});
    run([] { change_model(); });

    const std::string chosen = order[1];
    const std::string work = chosen.substr(0, chosen.size() - 4) + ".DAT";
    EXPECT_STREQ(workname, work.c_str());
    EXPECT_EQ(file_text("MNT.WRK"), work);
    EXPECT_EQ(fdata_bytes(), file_bytes(chosen));
    EXPECT_EQ(row_text(0, 45, 56), std::string(12 - work.size(), ' ') + work);
    for (int y = 1; y < 25; ++y)
        for (int x = 0; x < 80; ++x) EXPECT_EQ(g_screen.cells[static_cast<std::size_t>(y * 80 + x)], before[static_cast<std::size_t>(y * 80 + x)]);
}

TEST_F(SelectTest, EscChangesNothing) {
    make_models(4);
    write_text("MNT.WRK", "OLD.DAT");
    std::strcpy(workname, "OLD.DAT");
    const auto image = pattern_image(77);
    std::memcpy(&FDATA, image.data(), image.size());
    show_workname();
    const ScreenCells before = g_screen.cells;
    keys({keys::kDown, keys::kDown, keys::kEsc});
    run([] { change_model(); });
    EXPECT_EQ(fdata_bytes(), image);
    EXPECT_STREQ(workname, "OLD.DAT");
    EXPECT_EQ(file_text("MNT.WRK"), "OLD.DAT");
    EXPECT_TRUE(g_screen.cells == before);
}

TEST_F(SelectTest, NoModelFileOpensAndClosesAtOnce) {
    write_text("readme.txt", "x");
    const ScreenCells before = g_screen.cells;
    run([] { change_model(); });  // no key is read
    EXPECT_TRUE(keys_.reads.empty());
    EXPECT_TRUE(g_screen.cells == before);
    EXPECT_FALSE(std::filesystem::exists("MNT.WRK"));
}

TEST_F(SelectTest, ListsRegularVisibleModelFilesOfAnyCase) {
    for (const char* n : {"ABC.SFD", "abc.sfd", "Mix.Sfd", ".hidden.sfd", "note.sfdx", "x.sfd.bak", "plain.txt"})
        write_bytes(n, pattern_image(1));
    std::filesystem::create_directory("dir.sfd");
    std::filesystem::create_symlink("missing", "dangling.sfd");
    std::vector<std::string> names;
    for (const str_data& d : list_matching_files("*.sfd")) names.push_back(d.ch);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ABC.SFD", "Mix.Sfd", "abc.sfd"}));
}

TEST_F(SelectTest, ChosenLowerCaseFileIsTheOneSavedInto) {
    write_bytes("abc.sfd", pattern_image(12));
    keys({keys::kEnter});
    run([] { change_model(); });
    EXPECT_STREQ(workname, "abc.DAT");
    EXPECT_EQ(fdata_bytes(), pattern_image(12));
    FDATA.SaveADJData[5] = 0;
    run([] { data_save_auto(); });
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"MNT.WRK", "abc.sfd"}));
    EXPECT_EQ(file_bytes("abc.sfd"), fdata_bytes());
}

TEST_F(SelectTest, MoreThan127FilesListsTheFirst127) {
    const auto order = make_models(200, "F%03d.SFD");
    ASSERT_EQ(order.size(), 127u);
    keys({keys::kEnd, keys::kDown, keys::kEsc});
    run([] { change_model(); });
    EXPECT_EQ(rows_before(1), window(order, 121, 6));
    EXPECT_EQ(highlight_before(1), 16);
    EXPECT_EQ(rows_before(2), window(order, 0, 6));  // Down on the last wraps to the first
}

TEST_F(SelectTest, LongNameIsShortenedOnScreenAndUsedWhole) {
    const std::string name = "LONGMODEL\x01NAME17.sfd";  // 20 characters, one a control character
    write_bytes(name, pattern_image(21));
    keys({keys::kEnter});
    run([] { change_model(); });
    const ScreenCells& s = keys_.reads.at(0).cells;
    EXPECT_EQ(text_of(s, 11, 28, 40), "LONGMOD~1.sfd");
    EXPECT_EQ(static_cast<std::uint8_t>(text_of(s, 11, 41, 41)[0]), 0xB3);  // the frame stays
    EXPECT_EQ(fdata_bytes(), pattern_image(21));
    EXPECT_EQ(std::string(workname), "LONGMODEL\x01NAME17.DAT");
    EXPECT_EQ(file_text("MNT.WRK"), "LONGMODEL\x01NAME17.DAT");
}

// Long names that begin alike never read the same: each gets its own tail, also past a short
// name that looks like one; the title bar shows the chosen one whole.
TEST_F(SelectTest, LongNamesThatBeginAlikeReadDifferently) {
    const std::vector<std::string> order = [&] {
        for (const char* n : {"LONGMODELNAME01.SFD", "LONGMODELNAME02.SFD", "LONGMOD~1.SFD", "LONGMODELNAME1.SFD"})
            write_bytes(n, pattern_image(3));
        return make_models(0);
    }();
    ASSERT_EQ(order.size(), 4u);
    keys({keys::kEnd, keys::kEnter});
    run([] { change_model(); });
    std::vector<std::string> rows = rows_before(0);
    rows.resize(order.size());
    std::vector<std::string> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(rows);
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        if (order[i] == "LONGMOD~1.SFD") {
            EXPECT_EQ(rows[i], order[i]);
        } else {
            EXPECT_EQ(rows[i].size(), 13u);
            EXPECT_EQ(rows[i].substr(0, 7), "LONGMOD");
            EXPECT_EQ(rows[i].substr(rows[i].size() - 4), ".SFD");
        }
    }
    const std::string chosen = order.back().substr(0, order.back().size() - 4) + ".DAT";
    EXPECT_EQ(std::string(workname), chosen);
    EXPECT_NE(row_text(0, 0, 79).find(chosen), std::string::npos) << row_text(0, 0, 79);
}

// Only a file that can be the work name and be saved back into is listed: a backslash, white
// space or a name too long for the work file, a namesake that the derived name does not lead
// back to, a link that leads out of the working directory.
TEST_F(SelectTest, OnlyFilesThatCanBeSavedBackIntoAreListed) {
    std::filesystem::create_directory("store");
    const std::string outside = (dir_.parent_path() / (dir_.filename().string() + "-outside.SFD")).string();
    write_bytes(outside, pattern_image(31));
    for (const char* n : {"\\A.SFD", "A_NAME_OF_TWENTY_SIX_CH.SFD", "two words.sfd", "tab\tname.sfd", "abc.SFD",
                          "abc.sfd", "store/IN.SFD", "OK.SFD"})
        write_bytes(n, pattern_image(30));
    std::filesystem::create_symlink("store/IN.SFD", "LINKIN.SFD");
    std::filesystem::create_symlink("store/NEW.SFD", "DANGLE.SFD");  // a save creates its target
    std::filesystem::create_symlink(outside, "LINKOUT.SFD");
    std::vector<std::string> names;
    for (const str_data& d : list_matching_files("*.sfd")) names.push_back(d.ch);
    std::filesystem::remove(outside);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LINKIN.SFD", "OK.SFD", "abc.SFD"}));
}

TEST_F(SelectTest, NoUsableFileOpensAndClosesAtOnce) {
    write_bytes("\\A.SFD", pattern_image(30));
    run([] { change_model(); });  // no key is read
    EXPECT_TRUE(keys_.reads.empty());
    EXPECT_STREQ(workname, "");
    EXPECT_FALSE(std::filesystem::exists("MNT.WRK"));
}

// A long name runs on over the title text; a shorter one chosen next leaves none of it there.
TEST_F(SelectTest, ShorterNameAfterALongOneRedrawsTheTitleBar) {
    write_bytes("LONGMODELNAME17.SFD", pattern_image(1));
    std::strcpy(workname, "LONGMODELNAME17.DAT");
    show_workname();
    EXPECT_EQ(row_text(0, 45, 63), "LONGMODELNAME17.DAT");
    write_bytes("AB.SFD", pattern_image(2));
    const auto order = make_models(0);
    if (order.front() != "AB.SFD") keys({keys::kDown});
    keys({keys::kEnter});
    run([] { change_model(); });
    ASSERT_STREQ(workname, "AB.DAT");
    EXPECT_EQ(row_text(0, 17, 60), "<< IIC ADJUSTMENT  PROGRAM :      AB.DAT  >>");
    EXPECT_EQ(attr_at(60, 0), 0x75);
    EXPECT_EQ(char_at(61, 0), 0xB0);
    EXPECT_EQ(attr_at(61, 0), 0x71);
}
