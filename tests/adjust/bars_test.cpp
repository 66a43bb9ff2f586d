// The bar of one item and the key handler.
#include <string>

#include "adjust/bars.h"
#include "adjust_fixture.h"
#include "shell/screen/textscreen.h"

namespace {

// Builds the expected cells from left to right. The three counts must add up to 30, the width of
// the bar, or the comparison with columns 42 to 71 fails on length alone.
std::string bar_of(int full, int part, int empty) {
    return std::string(static_cast<std::size_t>(full), static_cast<char>(kBarFull)) +
           std::string(static_cast<std::size_t>(part), static_cast<char>(kBarPart)) +
           std::string(static_cast<std::size_t>(empty), static_cast<char>(kBarEmpty));
}

// A bar of 30 cells with eight steps each has 240 steps, so with a limit of 240 one unit of value
// is one eighth of a cell: 9 gives one full cell and one partial cell. One eighth and seven
// eighths expect the same partial character. 128 of 255 is about 15.06 cells, less than an eighth
// over 15, so no partial cell is expected.
struct FillCase {
    const char* name;
    int value, limit;
    int full, part, empty;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class BarFill : public AdjustTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BarFill, DrawsTitleBarAndValueInTheirColumns) {
    const FillCase& c = GetParam();
    adjdat[7] = c.value;
    // SetUp has already given every item a limit of 100, so the case's own limit has to be stored
    // here, after it. The field is one byte, which keeps limits within 0 to 255.
    FDATA.ADJ_Data[2][7] = static_cast<std::uint8_t>(c.limit);
    put_cell(72, 10, 'x', 0x07);  // the cell right after the bar

    badisp(7, kValueCol, 10, kBarCol, kBarSelectedAttr);

    EXPECT_EQ(row_text(10, 42, 71), bar_of(c.full, c.part, c.empty));
    EXPECT_EQ(char_at(72, 10), 'x') << "the bar runs past its 30 cells";
    char value[8];
    // The value is right-aligned in three columns, so 5 must appear as two blanks and the digit.
    std::snprintf(value, sizeof value, "%3d", c.value);
    EXPECT_EQ(row_text(10, 37, 39), value);
    EXPECT_EQ(row_text(9, 52, 66), " PARALLELOGRAM ");
    EXPECT_EQ(attr_at(52, 9), 0x30);
    for (int x : {37, 39, 42, 71}) EXPECT_EQ(attr_at(x, 10), kBarSelectedAttr) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarFill,
    ::testing::Values(FillCase{"AtLimit", 100, 100, 30, 0, 0}, FillCase{"Zero", 0, 100, 0, 0, 30},
                      FillCase{"OneEighth", 1, 240, 0, 1, 29}, FillCase{"SevenEighths", 7, 240, 0, 1, 29},
                      FillCase{"OneCellAndOneEighth", 9, 240, 1, 1, 28},
                      FillCase{"HalfOf255", 128, 255, 15, 0, 15}, FillCase{"LimitZero", 5, 0, 0, 0, 30},
                      FillCase{"AboveLimit", 200, 100, 30, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One key through data2keycheck: an extended key is two reads, 0 and then its scan code.
struct KeyCase {
    // The value and limit are set before the key is pressed; `expected` is the value the item must
    // hold afterwards.
    const char* name;
    KeyCode key;
    int value, limit;
    int expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ValueKey : public AdjustTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ValueKey, ClampsOnlyOnTheSideItMovesTo) {
    const KeyCase& c = GetParam();
    // These three must agree: the drive screen starts at item 15, so position 2 is item 17.
    barno = kDriveScreen;
    adjport[kDriveScreen] = 2;
    adjno = 17;
    adjdat[17] = c.value;
    FDATA.ADJ_Data[2][17] = static_cast<std::uint8_t>(c.limit);
    press(c.key);
    run([] {
        int code = data2keycheck();
        // Only an extended key returns 0 first. A letter is finished after one read, and a second
        // call would ask for a key that was never queued.
        if (code == 0) code = data2keycheck();
        EXPECT_EQ(code, kbdval);
    });
    EXPECT_EQ(adjdat[17], c.expected);
    EXPECT_EQ(adjport[kDriveScreen], 2) << "a value key moved the selection";
}

// The arrows move by 1 and the page keys by 10. PgDn from 5 would reach -5 and stops at 0; PgUp
// from 97 would reach 107 and stops at 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueKey,
    ::testing::Values(
        KeyCase{"LeftAtZero", keys::kLeft, 0, 100, 0}, KeyCase{"Left", keys::kLeft, 5, 100, 4},
        KeyCase{"RightAtLimit", keys::kRight, 100, 100, 100}, KeyCase{"Right", keys::kRight, 5, 100, 6},
        KeyCase{"PgDnFromFive", keys::kPgDn, 5, 100, 0}, KeyCase{"PgDn", keys::kPgDn, 25, 100, 15},
        KeyCase{"PgUpNearLimit", keys::kPgUp, 97, 100, 100}, KeyCase{"PgUp", keys::kPgUp, 5, 100, 15},
        KeyCase{"Home", keys::kHome, 57, 100, 0}, KeyCase{"End", keys::kEnd, 57, 100, 100},
        // A stored value above its limit: the keys towards the limit bring it there, the
        // others lower it step by step.
        KeyCase{"AboveLimitRight", keys::kRight, 120, 100, 100},
        KeyCase{"AboveLimitPgUp", keys::kPgUp, 120, 100, 100},
        KeyCase{"AboveLimitLeft", keys::kLeft, 120, 100, 119},
        KeyCase{"AboveLimitPgDn", keys::kPgDn, 120, 100, 110},
        // An item without a limit: every value key holds it at 0.
        KeyCase{"NoLimitRight", keys::kRight, 0, 0, 0}, KeyCase{"NoLimitEnd", keys::kEnd, 0, 0, 0},
        KeyCase{"NoLimitPgUp", keys::kPgUp, 0, 0, 0}, KeyCase{"NoLimitLeft", keys::kLeft, 7, 0, 0},
        KeyCase{"NoLimitPgDn", keys::kPgDn, 30, 0, 0},
        // Letters come out of mkeycheck as the scan codes of the keys, in either case.
        KeyCase{"LetterK", key_of_char('k'), 5, 100, 4}, KeyCase{"LetterM", key_of_char('M'), 5, 100, 6},
        KeyCase{"LetterG", key_of_char('g'), 5, 100, 0}, KeyCase{"LetterO", key_of_char('o'), 5, 100, 100},
        KeyCase{"LetterI", key_of_char('I'), 5, 100, 15}, KeyCase{"LetterQ", key_of_char('q'), 25, 100, 15},
        KeyCase{"OtherKey", key_of_char('x'), 5, 100, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdjustTest, UpAndDownWrapTheSelectionAndRememberWhereItWas) {
    barno = kPwmScreen;  // three items, positions 0 to 2
    adjno = 24;
    struct Step {
        KeyCode key;
        int selection, old;
    };
    // Each row's `old` is the selection of the row before it, starting from position 0, so the
    // rows depend on their order. The letters h and p act as Up and Down.
    const Step steps[] = {{keys::kUp, 2, 0},           {keys::kDown, 0, 2}, {keys::kDown, 1, 0},
                          {key_of_char('h'), 0, 1},    {key_of_char('H'), 2, 0},
                          {key_of_char('p'), 0, 2}};
    for (const Step& s : steps) press(s.key);
    run([&] {
        for (const Step& s : steps) {
            int code = data2keycheck();
            if (code == 0) code = data2keycheck();
            EXPECT_EQ(adjport[kPwmScreen], s.selection);
            EXPECT_EQ(adjportold[kPwmScreen], s.old);
        }
    });
    EXPECT_EQ(adjdat[24], 0) << "a selection key changed a value";
}

// The handler is called directly and the screen's own loop never runs, so whatever appears in row
// 14 was drawn by the handler itself.
TEST_F(AdjustTest, PageKeysRedrawTheBarAtOnceButLeftAndRightWait) {
    barno = kBiasScreen;
    adjport[kBiasScreen] = 3;
    adjno = 22;
    adjdat[22] = 50;
    press({keys::kRight, keys::kEnd});
    run([] {
        // Two reads take in Right, which changes 50 to 51 without drawing. The row must be checked
        // before the next two reads take in End, which draws 100 there.
        data2keycheck();
        data2keycheck();
        EXPECT_EQ(row_text(14, 37, 39), "   ") << "Right is drawn by the next pass, not at once";
        data2keycheck();
        data2keycheck();
    });
    EXPECT_EQ(row_text(14, 37, 39), "100");
    EXPECT_EQ(row_text(14, 42, 71), bar_of(30, 0, 0));
    EXPECT_EQ(row_text(13, 52, 63), " SUB BRIGHT ");
    EXPECT_EQ(attr_at(42, 14), kBarSelectedAttr);
}

}  // namespace
