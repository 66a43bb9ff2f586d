/*
 * Turns a 128-byte EDID block into text lines and pages through them in a framed window, and
 * writes a caption for one byte's field over a screen row. show_decoded fixes the lines and the
 * page count once, then alternates between drawing a page and reading a key, holding the covered
 * cells and the current attribute in locals until it leaves. FieldLabel keeps its state between
 * calls: capture has to run after the row is drawn and before show, which starts by putting the
 * captured cells back. Areas are 0-based, while the save, restore and copy calls get each corner
 * plus one.
 */
#include "editors/edid_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "edid/checks.h"
#include "edid/decode.h"
#include "edid/field_map.h"
#include "edid/text.h"
#include "editors/editors.h"
#include "editors/table_edit.h"
#include "platform/pc/keyboard.h"
#include "shell/screen/textscreen.h"

namespace edid_view {
namespace {

constexpr std::uint8_t kFrameAttr = 0x1B;    // light cyan on blue
constexpr std::uint8_t kTextAttr = table_edit::kValueAttr;
constexpr std::uint8_t kProblemAttr = table_edit::kLabelAttr;
constexpr int kMargin = 2;                   // from the frame to the text
constexpr int kTitleIndent = 2;              // from the corner to the title on the top edge
constexpr char kKeysText[] = " PgUp PgDn: page   Esc F2: back to the grid ";
constexpr char kErrorMark[] = "ERROR";
constexpr std::uint8_t kHorizontalLine = 0xC4;  // the frame's top edge, code page 437

// The margin is counted from the frame's own column: an area from column 6 to 75 has text in 8 to
// 73, 66 cells.
int text_width(Area a) { return a.right - a.left + 1 - 2 * kMargin; }
int text_rows(Area a) { return a.bottom - a.top - 1; }

void draw_frame(Area a) {
    clear_area(a.left, a.top, a.right, a.bottom, table_edit::kGridBackground);
    set_attr(kFrameAttr);
    // Text_Tag takes inner sizes, so both border cells come off: columns 6 to 75 give one column
    // 68 wide.
    const std::array<std::int16_t, 1> width{static_cast<std::int16_t>(a.right - a.left - 1)};
    const std::array<std::int16_t, 1> height{static_cast<std::int16_t>(a.bottom - a.top - 1)};
    Text_Tag(a.left, a.top, 1, 1, width.data(), height.data());
    const int keys_x = a.right - static_cast<int>(sizeof kKeysText - 1) - kTitleIndent;
    GotoXY(keys_x, a.bottom);
    put_text(kKeysText);
}

void draw_page(Area a, const std::vector<std::string>& lines, std::size_t index) {
    const auto rows = static_cast<std::size_t>(text_rows(a));
    const std::size_t pages = edid::page_count(lines.size(), rows);
    set_attr(kFrameAttr);
    char title[48];
    std::snprintf(title, sizeof title, " EDID decoded: page %zu of %zu ", index + 1, pages);
    // The top edge under the title, drawn again so a shorter title leaves no rest.
    for (int x = a.left + 1; x < a.right; ++x) put_cell(x, a.top, kHorizontalLine, kFrameAttr);
    GotoXY(a.left + kTitleIndent, a.top);
    put_text(title);
    const std::vector<std::string> shown = edid::page(lines, index, rows);
    const std::string blank(static_cast<std::size_t>(text_width(a)), ' ');
    for (std::size_t r = 0; r < rows; ++r) {
        // The empty string in the second arm makes the result a temporary copy, which the
        // reference keeps alive for this pass.
        const std::string& text = r < shown.size() ? shown[r] : std::string();
        set_attr(text.starts_with(kErrorMark) ? kProblemAttr : kTextAttr);
        GotoXY(a.left + kMargin, a.top + 1 + static_cast<int>(r));
        // Padding to the full width wipes what the previous page left on the row, and the cut
        // keeps a long line off the frame.
        put_text((text + blank).substr(0, blank.size()));
    }
}

}  // namespace

void show_decoded(const edid::Block& block, Area a) {
    const edid::Decoded decoded = edid::decode(block);
    const std::vector<std::string> lines =
        edid::summary(decoded, edid::check(block, decoded), static_cast<std::size_t>(text_width(a)));
    // Has to use the same row count as draw_page, or the paging limit and the page number in the
    // title would disagree.
    const std::size_t pages = edid::page_count(lines.size(), static_cast<std::size_t>(text_rows(a)));

    SaveBuffer saved;
    save(a.left + 1, a.top + 1, a.right + 1, a.bottom + 1, saved);
    const std::uint8_t attr = current_attr();
    draw_frame(a);
    std::size_t index = 0;
    for (;;) {
        draw_page(a, lines, index);
        const KeyCode key = read_keycode();
        if (key == keys::kEsc || key == keys::fkey(2)) break;
        // The tests on index stop at both ends; without them the unsigned index would wrap below
        // page 0.
        if ((key == keys::kPgDn || key == keys::kDown || key == keys::kRight) && index + 1 < pages) ++index;
        if ((key == keys::kPgUp || key == keys::kUp || key == keys::kLeft) && index > 0) --index;
    }
    restore(a.left + 1, a.top + 1, a.right + 1, a.bottom + 1, saved);
    set_attr(attr);
}

void FieldLabel::capture() { line_ = copy_out(left_ + 1, row_ + 1, right_ + 1, row_ + 1); }

void FieldLabel::show(const edid::Block& block, std::size_t offset) {
    // Erases the previous label first, so a shorter name leaves no tail and a byte without a field
    // name shows the bare row.
    copy_in(left_ + 1, row_ + 1, right_ + 1, row_ + 1, line_);
    const edid::Field f = edid::field_at(block, offset);
    if (f.name.empty()) return;
    char range[24];
    if (f.first == f.last)
        std::snprintf(range, sizeof range, "0x%02zX", f.first);
    else
        std::snprintf(range, sizeof range, "0x%02zX-0x%02zX", f.first, f.last);
    std::string text = " " + f.name + ", " + range + " ";
    text.resize(std::min(text.size(), static_cast<std::size_t>(right_ - left_ + 1)));
    // In the line's own colours, so the label reads as part of the frame.
    const std::uint8_t attr = line_.empty() ? kFrameAttr : line_.front().attr;
    for (std::size_t i = 0; i < text.size(); ++i)
        put_cell(left_ + static_cast<int>(i), row_, static_cast<std::uint8_t>(text[i]), attr);
}

}  // namespace edid_view
