// Model selection: a small window listing the model files of the current directory, moved
// through with the cursor keys; Enter loads the chosen file and makes it the current model.
#include "model/select.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "journal/journal.h"
#include "model/files.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "shell/screen/dialogs.h"
#include "shell/screen/textscreen.h"

namespace {

constexpr int kViewX = 26;
constexpr int kViewY = 8;
constexpr int kViewRows = 6;
constexpr const char* kModelPattern = "*.sfd";

constexpr std::uint8_t kWindowAttr = 0x14;  // the window area: blue background
constexpr int kWindowBackground = 1;        // blue
constexpr std::uint8_t kFrameAttr = 0x1E;   // yellow on blue
constexpr std::uint8_t kShadowAttr = 0x0F;  // black background
constexpr std::uint8_t kRowAttr = 0x2F;     // bright white on green
constexpr std::uint8_t kCurrentAttr = 0x4F; // bright white on red

constexpr int kFrameRows = 9;     // the frame is drawn for six list rows
constexpr int kFrameCols = 15;
constexpr int kRowLead = 1;       // a row starts one cell before its name
constexpr int kRowCells = 14;     // cells of a list row, from x-1 to x+12
constexpr int kHighlightCells = 12;
constexpr int kNameCells = kRowCells - kRowLead;  // a longer name is cut here on screen

constexpr int kMessageX = 20;
constexpr int kMessageY = 10;

void paint_row(int x, int y, std::uint8_t attr, int cells) {
    for (int i = 0; i < cells; ++i) set_cell_attr(x + i, y, attr);
}

// One list row: blanks, the name from column x (its bytes straight into the cells, so control
// characters show as glyphs), then the row's colour.
void draw_row(int x, int y, const str_data& file, std::uint8_t color1) {
    const std::string& name = file.shown.empty() ? file.ch : file.shown;
    for (int i = 0; i < kRowCells; ++i) cell_at(x - kRowLead + i, y).ch = ' ';
    const int shown = std::min<int>(static_cast<int>(name.size()), kNameCells);
    for (int i = 0; i < shown; ++i) cell_at(x + i, y).ch = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    paint_row(x - kRowLead, y, color1, kRowCells);
}

bool is_listed_file(const char* name) {
    if (name[0] == '.') return false;  // hidden
    struct stat st {};
    return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

bool usable_model_file(const std::string& name) {
    const std::string work = work_name_of(name);
    // The work file keeps at most 22 characters and its reading stops at white space.
    if (work.size() > static_cast<std::size_t>(kWorkNameMax) || first_word(work, kWorkNameMax) != work) return false;
    const std::string derived = model_file_name(work);
    return stays_in_current_directory(derived) && find_in_current_directory(derived) == name &&
           save_stays_inside(name);
}

FileList list_matching_files(const char* pattern) {
    FileList list;
    std::unique_ptr<DIR, DirCloser> dir(::opendir("."));
    if (!dir) return list;
    while (static_cast<int>(list.size()) < kMaxListedFiles) {
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;
        if (pattern_matches(pattern, entry->d_name) && is_listed_file(entry->d_name) &&
            usable_model_file(entry->d_name))
            list.push_back(str_data{entry->d_name, {}});
    }
    shorten_long_names(list);
    return list;
}

void shorten_long_names(FileList& list) {
    constexpr std::size_t kMaxExtension = 4;  // ".SFD"
    std::vector<std::string> taken;
    for (const str_data& f : list)
        if (f.ch.size() <= static_cast<std::size_t>(kNameCells)) taken.push_back(f.ch);
    for (str_data& f : list) {
        if (f.ch.size() <= static_cast<std::size_t>(kNameCells)) continue;
        const std::size_t dot = f.ch.rfind('.');
        const std::string extension =
            dot != std::string::npos && f.ch.size() - dot <= kMaxExtension ? f.ch.substr(dot) : std::string();
        for (int n = 1;; ++n) {
            const std::string tail = "~" + std::to_string(n);
            const std::size_t stem = static_cast<std::size_t>(kNameCells) - tail.size() - extension.size();
            std::string candidate = f.ch.substr(0, stem) + tail + extension;
            if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) {
                taken.push_back(candidate);
                f.shown = std::move(candidate);
                break;
            }
        }
    }
}

void home_dn(int x, int y, int ylength, const FileList& list, int pt, std::uint8_t color1) {
    for (int row = 0; row <= ylength && pt >= 0 && pt < static_cast<int>(list.size()); ++row, ++pt)
        draw_row(x, y + row, list[static_cast<std::size_t>(pt)], color1);
}

void end_up(int x, const FileList& list, int pt, int end_y, int count, std::uint8_t color1) {
    for (int row = 0; row < count && pt >= 0 && pt < static_cast<int>(list.size()); ++row, --pt)
        draw_row(x, end_y - row, list[static_cast<std::size_t>(pt)], color1);
}

int select(int x, int y, int ylength, const FileList& list, int count, std::uint8_t color1, std::uint8_t color2,
           std::uint8_t& re) {
    count = std::min<int>(count, static_cast<int>(list.size()));
    if (count <= 0) return kNoNode;
    const int visible = std::min(count, ylength + 1);
    const int end_y = y + visible - 1;
    const int first = 0;
    const int last = count - 1;

    home_dn(x, y, ylength, list, first, color1);
    int current = first;
    int row = y;
    paint_row(x, row, color2, kHighlightCells);

    for (;;) {
        const KeyCode key = read_keycode();
        if (key == keys::kEsc) return kNoNode;
        if (key == keys::kEnter) {
            re = kChoseFile;
            return current;
        }
        if (key != keys::kUp && key != keys::kDown && key != keys::kHome && key != keys::kEnd) continue;

        paint_row(x - kRowLead, row, color1, kRowCells);
        if (visible > 1) {
            // Drawing upward covers only the visible rows, so the frame above is never touched.
            if (key == keys::kUp) {
                if (current == first) {
                    end_up(x, list, last, end_y, visible, color1);
                    current = last;
                    row = end_y;
                } else {
                    --current;
                    if (--row < y) {
                        home_dn(x, y, ylength, list, current, color1);
                        row = y;
                    }
                }
            } else if (key == keys::kDown) {
                if (current == last) {
                    home_dn(x, y, ylength, list, first, color1);
                    current = first;
                    row = y;
                } else {
                    ++current;
                    if (++row > y + ylength) {
                        end_up(x, list, current, end_y, visible, color1);
                        row = end_y;
                    }
                }
            } else if (key == keys::kHome) {
                home_dn(x, y, ylength, list, first, color1);
                current = first;
                row = y;
            } else {
                end_up(x, list, last, end_y, visible, color1);
                current = last;
                row = end_y;
            }
        }
        paint_row(x, row, color2, kHighlightCells);
    }
}

std::uint8_t search(int x, int y, int ylength, std::string& temp, const char* extend, std::uint8_t color1,
                    std::uint8_t color2) {
    const FileList list = list_matching_files(extend);
    if (list.empty()) return kNoFileFound;
    std::uint8_t re = kLeftList;
    const int chosen = select(x, y, ylength, list, static_cast<int>(list.size()), color1, color2, re);
    if (chosen == kNoNode) return kLeftList;
    temp = list[static_cast<std::size_t>(chosen)].ch;
    return re;
}

void file_view(int x, int y, int num, const char* extend, std::string& filecopy) {
    // save and restore take 1-based corners; the rectangle covers the window and its shadow.
    SaveBuffer under;
    save(x + 1, y + 1, x + 17, y + num + 5, under);
    full_window();

    set_attr(kWindowAttr);
    clear_area(x, y, x + kFrameCols, y + num + 3, kWindowBackground);

    set_attr(kFrameAttr);
    GotoXY(x + 2, y + 1);
    put_text(" File View ");
    Text_Box(x + 1, y + 1, x + kFrameCols + 1, y + kFrameRows + 1);
    Text_Hline(x + 1, y + 3, x + kFrameCols);

    for (int r = y + 1; r <= y + kFrameRows + 1; ++r) put_cell(x + kFrameCols + 1, r, ' ', kShadowAttr);
    for (int c = x + 1; c <= x + kFrameCols; ++c) put_cell(c, y + kFrameRows + 1, ' ', kShadowAttr);

    search(x + 2, y + 3, num - 1, filecopy, extend, kRowAttr, kCurrentAttr);

    restore(x + 1, y + 1, x + 17, y + num + 5, under);
}

int change_model() {
    std::string name;
    file_view(kViewX, kViewY, kViewRows, kModelPattern, name);
    if (name.empty()) return 1;
    // A file that went away or cannot be read since the listing changes nothing.
    if (read_file_prefix(name, nullptr, 0) < 0) return 1;

    const std::string work = work_name_of(name);
    if (!usable_model_file(name)) {  // renamed or joined by a namesake since the listing
        message(kMessageX, kMessageY, " Can't Use File Name ");
        return 1;
    }
    data_load(name.c_str());
    std::memcpy(workname, work.c_str(), work.size() + 1);
    model_set(1);
    journal::record_model_select({name, work});
    return 1;
}
