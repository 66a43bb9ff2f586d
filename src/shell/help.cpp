// The help line: row 23 inside the help box, labels in yellow and keys in light green on cyan.
#include "shell/help.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "journal/journal.h"

#include "platform/pc/screen.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"

namespace {

constexpr int kHelpRow = main_frame::kHelpStripRow;
using pc::kCyan;
using pc::kLightGreen;
using pc::kYellow;
// The strip cleared before each line, as a 1-based window.
constexpr int kStripLeft = main_frame::kHelpStripLeft + 1, kStripRight = main_frame::kHelpStripRight + 1,
              kStripRow = kHelpRow + 1;

struct HelpText {
    int col = 0;
    const char* text = nullptr;
};

// Up to four texts of each colour; unused entries have no text.
inline constexpr int kTextsPerColour = 4;
using HelpTexts = std::array<HelpText, kTextsPerColour>;

struct HelpLine {
    int number;
    HelpTexts labels;
    HelpTexts keys;
};

constexpr std::array<HelpLine, 11> kHelpLines{{
    {1, {{{4, "Adjust : "}, {35, "Save : "}, {66, "Quit : "}}},
        {{{13, "<-.-> Key"}, {42, "Enter"}, {73, "Esc"}}}},
    {2, {{{4, "Adjust : "}, {27, "Select : "}, {50, "Save : "}, {67, "Quit : "}}},
        {{{13, "<-.-> Key"}, {36, "Up & Down"}, {57, "Enter"}, {74, "Esc"}}}},
    {3, {{{7, "Run : "}, {53, "Quit : "}}},
        {{{13, "Y  Key "}, {60, "Esc or N key "}}}},
    {4, {{{7, "Next Menu : "}, {55, "Quit : "}}},
        {{{19, "Arrow or Space"}, {62, "Esc key "}}}},
    {7, {{{3, "Don't save & Exit : "}, {33, "Edit : "}, {54, "Save & Exit : "}}},
        {{{22, " ESC key"}, {40, "Enter key"}, {68, "F10 key"}}}},
    {14, {{{3, "Don't save & Exit : "}, {29, "Edit : "}, {44, "Decode : "}, {58, "Save & Exit : "}}},
         {{{23, "ESC"}, {36, "Enter"}, {53, "F2"}, {72, "F10"}}}},
    {9, {{{4, "Select : "}, {35, "Action : "}, {60, "Quit : "}}},
        {{{13, "<-.-> Key"}, {44, "Enter"}, {67, "Esc"}}}},
    {10, {{{4, "MENU Move :"}, {56, "MENU Select :"}}},
         {{{17, "Arrow or Space"}, {70, "Enter"}}}},
    {11, {{{4, "MENU Move :"}, {37, "MENU Select :"}, {66, "Quit :"}}},
         {{{16, "Arrow or Space"}, {51, "Enter"}, {72, "Esc"}}}},
    {12, {{{4, "Exit : "}, {57, "Quit : "}}},
         {{{11, "'Y' key"}, {64, " Esc key"}}}},
    {13, {{{4, "Select : "}, {55, "Cancel : "}}},
         {{{13, "Arrow key"}, {64, " ESC key"}}}},
}};

void write_texts(const HelpTexts& texts) {
    for (const HelpText& t : texts) {
        if (t.text == nullptr) continue;
        GotoXY(t.col, kHelpRow);
        put_text(t.text);
    }
}

// While the records cannot reach their server, the help box's bottom edge says so, with how
// many items wait, counted again at every help line: it comes back after anything that drew
// the box again (a dialog, a screen), and goes when the server answers.
constexpr int kNoticeRow = main_frame::kHelpBottom;
constexpr int kNoticeLeft = main_frame::kHelpStripLeft + 1;
constexpr int kNoticeRight = main_frame::kHelpStripRight - 1;
constexpr std::uint8_t kNoticeAttr = pc::attr(pc::kYellow, pc::kBlue);
std::size_t g_notice_cells = 0;  // cells of the edge the last notice covers
// A record of something done that could be kept nowhere is told in red, at every help line.
constexpr std::uint8_t kLostAttr = pc::attr(pc::kWhite, pc::kRed);

// The box's own edge over the cells from `from` on that the last notice covered.
void mend_edge(std::size_t from) {
    const std::vector<Cell> edge = copy_out(kNoticeRight + 2, kNoticeRow + 1, kNoticeRight + 2, kNoticeRow + 1);
    for (std::size_t i = from; i < g_notice_cells && !edge.empty(); ++i)
        put_cell(kNoticeLeft + static_cast<int>(i), kNoticeRow, edge[0].ch, edge[0].attr);
}

void tell_records_offline() {
    const journal::RecordsState state = journal::records_state();
    std::string text;
    std::uint8_t attr = kNoticeAttr;
    if (!state.lost.empty()) {
        text = " Records: a record was lost: " + state.lost + " ";
        attr = kLostAttr;
    } else if (state.offline) {
        text = " Records offline: " + std::to_string(state.waiting) + " waiting ";
    } else {
        mend_edge(0);
        g_notice_cells = 0;
        return;
    }
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kNoticeRight - kNoticeLeft + 1));
    for (std::size_t i = 0; i < n; ++i)
        put_cell(kNoticeLeft + static_cast<int>(i), kNoticeRow, static_cast<std::uint8_t>(text[i]), attr);
    mend_edge(n);  // a shorter notice than the last
    g_notice_cells = n;
}

}  // namespace

void reset_records_notice() { g_notice_cells = 0; }

void gethelp(std::int16_t helpno) {
    // Cyan spaces over the strip; the cells keep the foreground that was current.
    set_window(kStripLeft, kStripRow, kStripRight, kStripRow);
    set_background(kCyan);
    clear_window();
    full_window();

    for (const HelpLine& line : kHelpLines) {
        if (line.number != helpno) continue;
        set_foreground(kYellow);
        write_texts(line.labels);
        set_foreground(kLightGreen);
        write_texts(line.keys);
        break;
    }
    tell_records_offline();
}
