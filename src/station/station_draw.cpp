// The station screen's drawing: the information, the list, the code, the verdict.
#include <array>
#include <cstdio>

#include "platform/pc/pc_colours.h"
#include "platform/pc/screen.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"
#include "station/station.h"

namespace line {

namespace {

using namespace main_frame;

// Draws the station screen at fixed rows and columns of character cells. draw_station lays down
// the frame, the information, the scan field and the list from a StationView; the smaller calls
// then repaint their own parts, so a new code or verdict needs no full redraw. Text goes through
// text_at, which fills its whole field, so new text covers the old without a separate clear.
// Nothing is remembered here between calls. draw_verdict, clear_verdict and draw_question share
// the panel and the reason rows, and the last call wins.
constexpr int kInfoX = 3, kModelRow = 5, kStationRow = 6, kOperatorRow = 7, kRecordsRow = 8;
constexpr int kTodayRow = 9, kTodayFiguresRow = 10;
constexpr int kScanRow = 11, kScanX = 3, kScanFieldX = 10, kScanFieldWidth = 36;
constexpr int kStatusRow = 12, kStatusX = 2, kStatusWidth = 46;
constexpr int kPanelLeft = 2, kPanelRight = 46, kVerdictX = 4, kVerdictTop = 13, kVerdictRows = 5;
constexpr int kReasonRow = 18, kReasonRows = 3, kReasonX = 2, kReasonWidth = 76;
constexpr int kListX = 51, kListTitleRow = 5, kListFirstRow = 6, kListWidth = 26, kListWord = 5;
// The separator ends at row 17 because the reason rows start at 18 and run from column 2 to 77,
// across column 49.
constexpr int kSeparatorX = 49, kSeparatorBottom = 17;
// 49 - 3 - 1 = 45 cells, columns 3 to 47, which keeps column 48 blank before the separator.
constexpr int kInfoWidth = kSeparatorX - kInfoX - 1;

constexpr std::uint8_t kText = pc::attr(pc::kBlue, pc::kLightGrey);
constexpr std::uint8_t kLabel = pc::attr(pc::kBlack, pc::kLightGrey);
constexpr std::uint8_t kField = pc::attr(pc::kWhite, pc::kBlue);
constexpr std::uint8_t kReason = pc::attr(pc::kBlack, pc::kLightGrey);
constexpr std::uint8_t kAlert = pc::attr(pc::kWhite, pc::kRed);
// Each verdict's word in bright letters on a black panel, and the list's short words on a
// full colour: every pair at 4.5:1 or more in the VGA and the xterm palettes.
constexpr std::uint8_t kPassWord = pc::attr(pc::kLightGreen, pc::kBlack);
constexpr std::uint8_t kFailWord = pc::attr(pc::kLightRed, pc::kBlack);
constexpr std::uint8_t kNotTestedWord = pc::attr(pc::kYellow, pc::kBlack);
constexpr std::uint8_t kPanel = pc::attr(pc::kLightGrey, pc::kBlack);
constexpr std::uint8_t kPassShort = pc::attr(pc::kBlack, pc::kGreen);
constexpr std::uint8_t kFailShort = pc::attr(pc::kWhite, pc::kRed);
constexpr std::uint8_t kHelpAttr = pc::attr(kHelpForeground, kHelpBackground);
// Both characters lie above 0x7E, so they have to go straight to put_cell: text_at would turn them
// into '?'.
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kVertical = 0xB3;

// Letters of rows of '#' (a block) and ' ': five columns wide for PASS and FAIL, three for
// NOT TESTED, which has to fit the same panel.
struct Glyph {
    char letter;
    std::array<const char*, kVerdictRows> rows;
};
constexpr std::array<Glyph, 6> kWide{{
    {'P', {"#### ", "#   #", "#### ", "#    ", "#    "}},
    {'A', {" ### ", "#   #", "#####", "#   #", "#   #"}},
    {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
    {'F', {"#####", "#    ", "#### ", "#    ", "#    "}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#####"}},
}};
constexpr std::array<Glyph, 7> kNarrow{{
    {'N', {"## ", "# #", "# #", "# #", "# #"}},
    {'O', {"###", "# #", "# #", "# #", "###"}},
    {'T', {"###", " # ", " # ", " # ", " # "}},
    {'E', {"###", "#  ", "## ", "#  ", "###"}},
    {'S', {"###", "#  ", "###", "  #", "###"}},
    {'D', {"## ", "# #", "# #", "# #", "## "}},
    {' ', {"   ", "   ", "   ", "   ", "   "}},
}};

// Writes exactly width cells whatever the text's length: the excess is cut and the rest is padded
// with blanks, so an empty string clears a field. A byte outside printable ASCII becomes one '?',
// so a two-byte UTF-8 letter takes two cells.
void text_at(int x, int y, std::string_view text, std::uint8_t attribute, std::size_t width) {
    std::size_t i = 0;
    for (; i < text.size() && i < width; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        put_cell(x + static_cast<int>(i), y, c < 0x20 || c > 0x7E ? '?' : c, attribute);
    }
    for (; i < width; ++i) put_cell(x + static_cast<int>(i), y, ' ', attribute);
}

// A letter the font lacks draws nothing but still takes its space, so a new word needs its glyphs
// added first. The width must match the font's row strings, because the column index is not
// checked.
template <std::size_t N>
void big_word(std::string_view word, const std::array<Glyph, N>& font, int width, std::uint8_t attribute) {
    int x = kVerdictX;
    for (const char letter : word) {
        for (const Glyph& g : font) {
            if (g.letter != letter) continue;
            for (int row = 0; row < kVerdictRows; ++row)
                for (int col = 0; col < width; ++col)
                    put_cell(x + col, kVerdictTop + row,
                             g.rows[static_cast<std::size_t>(row)][col] == '#' ? kFullBlock : ' ', attribute);
        }
        // Wide letters step 7 columns, narrow ones 4. The last letter of NOT TESTED starts at 4 +
        // 9 * 4 = 40 and ends at 42, inside the panel's edge at 46; at the wide step it would run
        // past the separator.
        x += width + 1 + (width > 3 ? 1 : 0);
    }
}

void clear_panel(std::uint8_t attribute) {
    for (int y = kVerdictTop; y < kVerdictTop + kVerdictRows; ++y)
        text_at(kPanelLeft, y, "", attribute, static_cast<std::size_t>(kPanelRight - kPanelLeft + 1));
}

// Writes all three rows on each call, blank where a line is missing, so an empty vector clears the
// reason. Lines after the third are dropped.
void reason_lines(const std::vector<std::string>& lines) {
    for (int i = 0; i < kReasonRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        text_at(kReasonX, kReasonRow + i, at < lines.size() ? lines[at] : "", kReason, kReasonWidth);
    }
}

// Takes a fraction: 0.985 gives 98.5%. Rounding to one decimal shows 0.9996 as 100.0%.
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

}  // namespace

std::uint8_t verdict_attr(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::Pass: return kPassWord;
        case VerdictKind::Fail: return kFailWord;
        case VerdictKind::NotTested: return kNotTestedWord;
    }
    // Reached only by a value outside the enumeration, which then shows as a failure and not as a
    // pass.
    return kFailWord;
}

std::uint8_t list_attr(bool passed) { return passed ? kPassShort : kFailShort; }

// Fills each line with as many words as fit; runs of blanks become one, and empty text gives no
// lines. At width 10, "unit untouched today" gives three lines, since 4 + 1 + 9 and 9 + 1 + 5 both
// exceed 10. The width must be at least 1, or the cutting loop would never shorten a word.
std::vector<std::string> wrap_words(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        // Happens only when nothing but blanks was left, so trailing blanks add no empty line.
        if (word.empty()) break;
        while (word.size() > width) {  // a word longer than a line: its own lines, cut
            if (!line.empty()) lines.push_back(std::exchange(line, ""));
            lines.push_back(word.substr(0, width));
            // The remainder, 1 to width characters long, goes on as an ordinary word, so later
            // words can join its line.
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, ""));
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void help_line(std::string_view text) { text_at(kHelpStripLeft, kHelpStripRow, text, kHelpAttr, kHelpStripWidth); }

void draw_station(const StationView& view) {
    draw_title_bar(view.model);
    draw_work_area();
    draw_help_box();
    text_at(kInfoX, kModelRow, "Model:    " + view.model, kText, kInfoWidth);
    text_at(kInfoX, kStationRow, "Station:  " + view.station, kText, kInfoWidth);
    text_at(kInfoX, kOperatorRow, "Operator: " + view.operator_name + "  (F2: change)", kText, kInfoWidth);
    text_at(kInfoX, kRecordsRow, "Records:  " + view.records, kText, kInfoWidth);
    text_at(kInfoX, kTodayRow, "Today at " + view.station + " (local time):", kText, kInfoWidth);
    // A negative count means the figures are not known; zero is a real count and is shown with its
    // yield.
    text_at(kInfoX, kTodayFiguresRow,
            view.today_units < 0 ? "  not known"
                                 : "  " + std::to_string(view.today_units) + " units, first-pass yield " +
                                       percent(view.today_yield),
            kText, kInfoWidth);
    text_at(kScanX, kScanRow, "Code:", kLabel, kScanFieldX - kScanX);
    text_at(kScanFieldX, kScanRow, view.scan, kField, kScanFieldWidth);
    for (int y = kWorkTop + 1; y <= kSeparatorBottom; ++y) put_cell(kSeparatorX, y, kVertical, kText);
    text_at(kListX, kListTitleRow, "Last units", kLabel, kListWidth);
    for (std::size_t i = 0; i < kLastUnits; ++i) {
        const int y = kListFirstRow + static_cast<int>(i);
        if (i >= view.last.size()) {
            text_at(kListX, y, "", kText, kListWidth);
            continue;
        }
        const ShownUnit& u = view.last[i];
        // An empty result counts as not passed here, so a CUT unit gets the failure colour and its
        // reason, as a FAIL does.
        const bool passed = u.passed.value_or(false);
        text_at(kListX, y, !u.passed ? "CUT" : passed ? "PASS" : "FAIL", list_attr(passed), kListWord - 1);
        // The word's colour covers four cells; this fifth one is repainted plain so the colour
        // does not touch the serial.
        text_at(kListX + kListWord - 1, y, "", kText, 1);
        text_at(kListX + kListWord, y, u.serial + (passed ? "" : " " + u.reason), kText, kListWidth - kListWord);
    }
    help_line(view.help);
    // The cursor stands after the last character but never leaves the field: with 36 characters it
    // stays on the last cell, column 10 + 35 = 45.
    GotoXY(kScanFieldX + static_cast<int>(std::min<std::size_t>(view.scan.size(), kScanFieldWidth - 1)), kScanRow);
}

void draw_code(const std::string& scan) {
    text_at(kScanFieldX, kScanRow, scan, kField, kScanFieldWidth);
    GotoXY(kScanFieldX + static_cast<int>(std::min<std::size_t>(scan.size(), kScanFieldWidth - 1)), kScanRow);
}

// Draws the code again as well, so that the call ends with the cursor back in the scan field.
void draw_records(const std::string& state, const std::string& scan) {
    text_at(kInfoX, kRecordsRow, "Records:  " + state, kText, kInfoWidth);
    draw_code(scan);
}

void draw_status(const std::string& text, bool alert) {
    // Empty text is tested before alert, so clearing the row never leaves a red band.
    text_at(kStatusX, kStatusRow, text, text.empty() ? kText : alert ? kAlert : kLabel, kStatusWidth);
}

void draw_verdict(const VerdictShown& verdict) {
    clear_panel(kPanel);
    switch (verdict.kind) {
        case VerdictKind::Pass: big_word("PASS", kWide, 5, kPassWord); break;
        case VerdictKind::Fail: big_word("FAIL", kWide, 5, kFailWord); break;
        case VerdictKind::NotTested: big_word("NOT TESTED", kNarrow, 3, kNotTestedWord); break;
    }
    std::vector<std::string> lines = wrap_words(verdict.reason, kReasonWidth);
    // The next step on the line after the reason; when the reason takes every line, on the
    // help strip instead.
    if (lines.size() < static_cast<std::size_t>(kReasonRows)) {
        // The next step is not wrapped, so text_at cuts it at 76 cells.
        lines.push_back(verdict.next);
        reason_lines(lines);
    } else {
        reason_lines(lines);
        help_line(verdict.next);
    }
}

// Leaves the help strip alone: a next step that draw_verdict put there stays until the strip is
// written again.
void clear_verdict() {
    clear_panel(kText);
    reason_lines({});
}

// The panel is cleared first so that a question never stands below an earlier unit's verdict. Only
// the first three wrapped lines show.
void draw_question(const std::string& question) {
    clear_panel(kText);
    reason_lines(wrap_words(question, kReasonWidth));
}

}  // namespace line
