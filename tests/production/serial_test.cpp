// Codes into serials, and the option texts.
#include <gtest/gtest.h>

#include "production/serial.h"

namespace {

using line::SerialNumber;

// Slice positions count from 1 and include both ends, and an end of 0 means the end of the code.
// In LOT7-A1234567-X, {6, 13} starts at the A and stops at the last 7, giving A1234567.
struct CodeCase {
    const char* code;
    line::Slice slice;
    SerialNumber number;
    const char* text;             // nullptr: refused
    std::optional<std::uint32_t> serial;
};

// The number is read from the slice and not from the whole code: the 7 of LOT7 stays out of
// 1234567. Leading zeros drop out of the number but stay in the text, as in SN00012345 and 12345.
// With SerialNumber::None letters alone will do, and no number is given.
TEST(Serial, CodesGiveTheirSliceAndItsDigitsOrAReason) {
    const CodeCase cases[] = {
        {"SN00012345", {1, 0}, SerialNumber::Digits, "SN00012345", 12345},
        {"LOT7-A1234567-X", {6, 13}, SerialNumber::Digits, "A1234567", 1234567},
        {"ABCDEFG", {1, 0}, SerialNumber::None, "ABCDEFG", std::nullopt},
        {"ABCDEFG", {1, 0}, SerialNumber::Digits, nullptr, std::nullopt},          // no digits
        {"12345678901234", {1, 0}, SerialNumber::Digits, nullptr, std::nullopt},   // 14 characters
        {"4294967296", {1, 0}, SerialNumber::Digits, nullptr, std::nullopt},       // 2^32
        {"4294967295", {1, 0}, SerialNumber::Digits, "4294967295", 4294967295u},
        {"SHORT1", {3, 10}, SerialNumber::Digits, nullptr, std::nullopt},          // slice past the end
        {"AB    ", {3, 6}, SerialNumber::None, nullptr, std::nullopt},             // blank slice
        {"A\tB1", {1, 0}, SerialNumber::Digits, nullptr, std::nullopt},            // a control character
        {"", {1, 0}, SerialNumber::Digits, nullptr, std::nullopt},
    };
    for (const CodeCase& c : cases) {
        const line::UnitSerial s = line::serial_of(c.code, {c.slice, c.number});
        SCOPED_TRACE(c.code);
        // For a refused code only the refusal and its reason count; text and number are not looked
        // at.
        if (c.text == nullptr) {
            EXPECT_FALSE(s.ok());
            EXPECT_FALSE(s.error.empty());
            continue;
        }
        ASSERT_TRUE(s.ok()) << s.error;
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.number, c.serial);
    }
}

TEST(Serial, OptionTextsAreCheckedWithAReason) {
    std::string why;
    EXPECT_TRUE(line::parse_slice("3-10", why));
    // In turn: a start before position 1, an end before the start, 14 positions, no range, no
    // digits, and no start.
    for (const char* bad : {"0-5", "5-3", "1-14", "3", "a-b", "-4"}) {
        why.clear();
        EXPECT_FALSE(line::parse_slice(bad, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    for (const char* good : {"2024-W07", "2024-w07", "2026-W53"}) {
        const std::optional<line::Week> w = line::parse_week(good, why);
        ASSERT_TRUE(w) << good << ": " << why;
        // The fourth character tells the years in this list apart: '4' for 2024, otherwise 2026.
        EXPECT_EQ(w->year, good[3] == '4' ? 2024 : 2026);
    }
    const struct {
        const char* text;
        const char* why;
    } refused[] = {
        {"2024-07", "could be read as a month: write the ISO week, 2024-W07"},
        {"2024-W00", "--made wants YYYY-Www"},
        {"2025-W53", "2025 has 52 ISO weeks"},
        {"2024-W54", "--made wants YYYY-Www"},
        {"1989-W10", "--made wants YYYY-Www"},
        {"24-W07", "--made wants YYYY-Www"},
        {"2024-W7", "--made wants YYYY-Www"},
        {"2024W07", "--made wants YYYY-Www"},
    };
    // Week 53 of 2025 is refused by that year's own length, while 54 fits no year and gets the
    // general message. The reason is cleared each round so that an old one cannot satisfy the
    // search.
    for (const auto& c : refused) {
        why.clear();
        EXPECT_FALSE(line::parse_week(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
    // The last argument admits weeks 0 and 54, which are refused above without it.
    EXPECT_TRUE(line::parse_week("2025-W54", why, true)) << "an EDID may say week 54";
    EXPECT_TRUE(line::parse_week("2025-W00", why, true)) << "an EDID's week 0: made in that year";
    EXPECT_TRUE(line::parse_serial_block("1000-1999", why));
    EXPECT_FALSE(line::parse_serial_block("2000-1000", why));
    EXPECT_FALSE(line::parse_serial_number("hex", why));
}

// Friday 2021-01-01 has its Thursday on 2020-12-31, so it belongs to 2020; Tuesday 2024-12-31 has
// its Thursday on 2025-01-02, so it is already in week 1 of 2025.
TEST(Serial, TheIsoWeekBelongsToTheYearOfItsThursday) {
    const struct {
        std::time_t when;
        int year, week;
    } cases[] = {
        {1704067200, 2024, 1},   // Monday 2024-01-01
        {1703980800, 2023, 52},  // Sunday 2023-12-31
        {1609459200, 2020, 53},  // Friday 2021-01-01: in week 53 of 2020
        {1735603200, 2025, 1},   // Tuesday 2024-12-31: in week 1 of 2025
        {1718841600, 2024, 25},  // Thursday 2024-06-20
    };
    for (const auto& c : cases) {
        const line::Week w = line::iso_week_of(c.when);
        EXPECT_EQ(w.year, c.year) << c.when;
        EXPECT_EQ(w.week, c.week) << c.when;
    }
    EXPECT_EQ(line::week_text({2024, 7}), "2024-W07");
    // 2020 has Thursdays from January 2 to December 31, which makes 53; in 2025 the last falls on
    // December 25, which makes 52.
    EXPECT_EQ(line::weeks_in_year(2020), 53);
    EXPECT_EQ(line::weeks_in_year(2025), 52);
}

}  // namespace
