// The station screen's drawing and its loop.
#include "station/station.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_colours.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "production/unit_json.h"
#include "records/stamps.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"

namespace line {

namespace {

using namespace main_frame;

constexpr int kInfoX = 3, kModelRow = 5, kStationRow = 6, kRecordsRow = 7, kTodayRow = 8;
constexpr int kScanRow = 10, kScanX = 3, kScanFieldX = 10, kScanFieldWidth = 36;
constexpr int kVerdictX = 4, kVerdictTop = 12, kVerdictRows = 5, kReasonRow = 18, kReasonWidth = 43;
constexpr int kListX = 50, kListTitleRow = 5, kListFirstRow = 6, kListWidth = 27;
constexpr int kSeparatorX = 48;

constexpr std::uint8_t kText = pc::attr(pc::kBlue, pc::kLightGrey);
constexpr std::uint8_t kLabel = pc::attr(pc::kBlack, pc::kLightGrey);
constexpr std::uint8_t kField = pc::attr(pc::kWhite, pc::kBlue);
constexpr std::uint8_t kPassAttr = pc::attr(pc::kLightGreen, pc::kLightGrey);
constexpr std::uint8_t kFailAttr = pc::attr(pc::kRed, pc::kLightGrey);
constexpr std::uint8_t kPassShort = pc::attr(pc::kGreen, pc::kLightGrey);
constexpr std::uint8_t kHelpAttr = pc::attr(kHelpForeground, kHelpBackground);
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr unsigned kFailHz = 440, kFailToneMs = 250;

// Five rows of five columns a letter, '#' a block.
struct Glyph {
    char letter;
    std::array<const char*, kVerdictRows> rows;
};
constexpr std::array<Glyph, 6> kGlyphs{{
    {'P', {"#### ", "#   #", "#### ", "#    ", "#    "}},
    {'A', {" ### ", "#   #", "#####", "#   #", "#   #"}},
    {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
    {'F', {"#####", "#    ", "#### ", "#    ", "#    "}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#####"}},
}};
constexpr int kGlyphWidth = 5, kGlyphGap = 2;

void text_at(int x, int y, std::string_view text, std::uint8_t attribute, std::size_t width) {
    std::size_t i = 0;
    for (; i < text.size() && i < width; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        put_cell(x + static_cast<int>(i), y, c < 0x20 || c > 0x7E ? '?' : c, attribute);
    }
    for (; i < width; ++i) put_cell(x + static_cast<int>(i), y, ' ', attribute);
}

void big_word(std::string_view word, std::uint8_t attribute) {
    int x = kVerdictX;
    for (const char letter : word) {
        for (const Glyph& g : kGlyphs) {
            if (g.letter != letter) continue;
            for (int row = 0; row < kVerdictRows; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    put_cell(x + col, kVerdictTop + row, g.rows[static_cast<std::size_t>(row)][col] == '#' ? kFullBlock : ' ',
                             attribute);
        }
        x += kGlyphWidth + kGlyphGap;
    }
}

void help_line(std::string_view text) {
    text_at(kHelpStripLeft, kHelpStripRow, text, kHelpAttr, kHelpStripWidth);
}

std::string records_state(records::Store& store) {
    const records::StoreState s = store.state();
    const std::string waiting = s.waiting > 0 ? ", " + std::to_string(s.waiting) + " waiting" : "";
    if (!s.remote || s.online) return "online" + waiting;
    return "offline" + (waiting.empty() ? ", 0 waiting" : waiting);
}

// Between units the station asks the server every few seconds whether it still answers (a
// bounded call), and shows the records' state as it changes.
constexpr int kIdleCheckMs = 3000;

void idle_check(records::Store& store, StationView& view) {
    store.check();
    const std::string state = records_state(store);
    if (state == view.records) return;
    view.records = state;
    text_at(kInfoX, kRecordsRow, "Records: " + view.records, kText, kSeparatorX - kInfoX - 1);
    GotoXY(kScanFieldX + static_cast<int>(std::min<std::size_t>(view.scan.size(), kScanFieldWidth - 1)), kScanRow);
}

// Today's units and first-pass yield from the records (UTC day), or not known.
void refresh_counts(records::Store& store, StationView& view) {
    view.records = records_state(store);
    const std::string today = records::now_utc().substr(0, 10);
    const records::Read<records::Report> report = store.report({.since = today, .by = records::ReportBy::None});
    if (!report.value) {
        view.today_units = -1;
        return;
    }
    view.today_units = report.value->total.units;
    view.today_yield = report.value->total.first_pass_yield();
}

// Waits for Y or N (Esc is N); true for Y.
bool ask_yes(std::string_view question) {
    help_line(question);
    for (;;) {
        const int c = read_char();
        if (c == 0) {
            (void)read_char();
            continue;
        }
        if (c == 'y' || c == 'Y') return true;
        if (c == 'n' || c == 'N' || c == key_char::kEsc) return false;
    }
}

constexpr const char* kScanHelp = "Scan a unit's code (or type it and Enter)    Esc: leave the station";

void show_result(const UnitResult& r, StationView& view) {
    draw_verdict(r.passed(), verdict_detail(r));
    if (!r.passed()) {
        sound(kFailHz);
        delay_ms(kFailToneMs);
        nosound();
    }
    if (r.verdict == Verdict::BadCode) return;  // nothing was tried: no unit to list
    view.last.push_front({r.code, r.serial.text, r.passed(), r.passed() ? "" : verdict_text(r.verdict)});
    while (view.last.size() > kLastUnits) view.last.pop_back();
}

}  // namespace

void draw_station(const StationView& view) {
    draw_title_bar(view.model);
    draw_work_area();
    draw_help_box();
    text_at(kInfoX, kModelRow, "Model:   " + view.model, kText, kSeparatorX - kInfoX - 1);
    text_at(kInfoX, kStationRow, "Station: " + view.station, kText, kSeparatorX - kInfoX - 1);
    text_at(kInfoX, kRecordsRow, "Records: " + view.records, kText, kSeparatorX - kInfoX - 1);
    std::string today = "Today:   ";
    if (view.today_units < 0) {
        today += "not known";
    } else {
        char yield[32];
        std::snprintf(yield, sizeof yield, "%.1f%%", view.today_yield * 100.0);
        today += std::to_string(view.today_units) + " units, first-pass yield " + yield;
    }
    text_at(kInfoX, kTodayRow, today, kText, kSeparatorX - kInfoX - 1);
    text_at(kScanX, kScanRow, "Code:", kLabel, kScanFieldX - kScanX);
    text_at(kScanFieldX, kScanRow, view.scan, kField, kScanFieldWidth);
    for (int y = kWorkTop + 1; y < kWorkBottom; ++y) put_cell(kSeparatorX, y, 0xB3, kText);
    text_at(kListX, kListTitleRow, "Last units", kLabel, kListWidth);
    for (std::size_t i = 0; i < kLastUnits; ++i) {
        const int y = kListFirstRow + static_cast<int>(i);
        if (i >= view.last.size()) {
            text_at(kListX, y, "", kText, kListWidth);
            continue;
        }
        const ShownUnit& u = view.last[i];
        text_at(kListX, y, u.passed ? "PASS" : "FAIL", u.passed ? kPassShort : kFailAttr, 5);
        text_at(kListX + 5, y, u.serial + (u.passed ? "" : " " + u.reason), kText, kListWidth - 5);
    }
    help_line(view.help);
    GotoXY(kScanFieldX + static_cast<int>(std::min<std::size_t>(view.scan.size(), kScanFieldWidth - 1)), kScanRow);
}

void draw_verdict(bool passed, const std::string& reason) {
    clear_verdict();
    big_word(passed ? "PASS" : "FAIL", passed ? kPassAttr : kFailAttr);
    text_at(kVerdictX, kReasonRow, reason, passed ? kText : kFailAttr, kReasonWidth);
    if (reason.size() > kReasonWidth)
        text_at(kVerdictX, kReasonRow + 1, std::string_view(reason).substr(kReasonWidth), kFailAttr, kReasonWidth);
}

void clear_verdict() {
    for (int y = kVerdictTop; y <= kReasonRow + 1; ++y) text_at(kVerdictX - 1, y, "", kText, kReasonWidth + 1);
}

int run_station_screen(records::Store& store, const StationSetup& setup) {
    StationView view;
    view.model = setup.model.name;
    view.station = setup.station;
    view.help = kScanHelp;
    refresh_counts(store, view);
    draw_station(view);
    int units = 0;
    for (;;) {
        if (view.scan.empty() && !key_within(kIdleCheckMs)) {
            idle_check(store, view);
            continue;
        }
        const int c = read_char();
        if (c == 0) {
            (void)read_char();  // an extended key: nothing on this screen
            continue;
        }
        if (c == key_char::kEsc) {
            if (ask_yes("Leave the station? (Y/N)")) return units;
            help_line(view.help);
            continue;
        }
        if (c == key_char::kBackspace) {
            if (!view.scan.empty()) view.scan.pop_back();
            draw_station(view);
            continue;
        }
        if (c != key_char::kEnter) {
            if (c >= 0x20 && c <= 0x7E && view.scan.size() < kMaxCode) view.scan += static_cast<char>(c);
            text_at(kScanFieldX, kScanRow, view.scan, kField, kScanFieldWidth);
            continue;
        }
        if (view.scan.empty()) continue;
        const std::string code = view.scan;
        view.scan.clear();
        clear_verdict();
        UnitHooks hooks;
        hooks.on_step = [](std::string_view step) { help_line(std::string(step) + "..."); };
        UnitResult r = run_unit(store, setup, code, false, hooks);
        if (r.verdict == Verdict::Taken) {
            if (ask_yes(r.reason + ". Rework? (Y/N)")) r = run_unit(store, setup, code, true, hooks);
        }
        ++units;
        show_result(r, view);
        refresh_counts(store, view);
        view.help = kScanHelp;
        draw_station(view);
        draw_verdict(r.passed(), verdict_detail(r));
    }
}

}  // namespace line
