// The model record in memory, the model files and the work file.
#include "model/files.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "journal/journal.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "platform/pc/screen.h"
#include "shell/screen/dialogs.h"
#include "shell/screen/main_frame.h"
#include "shell/screen/textscreen.h"

SFD FDATA{};
char workname[kWorkNameMax + 1] = "";

namespace {

constexpr int kMessageX = 20;
constexpr int kMessageY = 10;
constexpr const char* kNoWorkName = "NONAME.SFD";

// The file the current record was last loaded from, so that a save goes back into that file
// whatever the case of its name.
std::string g_loaded_file;

void set_workname(std::string_view name) {
    const std::size_t n = std::min<std::size_t>(name.size(), kWorkNameMax);
    std::memcpy(workname, name.data(), n);
    workname[n] = '\0';
}

// The existing file a derived model file name means, or the name to create.
std::string model_file_for_save(const std::string& derived) {
    if (!g_loaded_file.empty() && same_name_ignoring_case(g_loaded_file, derived)) return g_loaded_file;
    return find_in_current_directory(derived);
}

}  // namespace

void model_reset() {
    FDATA = SFD{};
    workname[0] = '\0';
    g_loaded_file.clear();
    inject_save_fault(SaveFault::None);
}

void show_workname() { draw_title_bar(workname); }

void data_load(const char* file_name) {
    std::array<std::uint8_t, kSfdSize> image{};
    const long got = file_name == nullptr ? -1 : read_file_prefix(file_name, image.data(), image.size());
    if (got < 0) {
        message(kMessageX, kMessageY, " Can't Open File ");
        return;
    }
    // A short file replaces only the bytes it holds.
    std::memcpy(&FDATA, image.data(), static_cast<std::size_t>(got));
    g_loaded_file = file_name;
}

void data_save_auto() {
    const std::string derived = model_file_name(workname);
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(&FDATA), sizeof FDATA);
    const bool inside = stays_in_current_directory(derived);
    const std::string file = inside ? model_file_for_save(derived) : derived;
    // The file as it was, so the records can name the fields the save changed.
    journal::ModelSave record{file, {}, {image.begin(), image.end()}, false};
    if (inside && journal::recording()) {
        record.before.resize(kSfdSize);
        const long got = read_file_prefix(file, record.before.data(), record.before.size());
        record.before.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    record.saved = inside && replace_file(file, image);
    journal::record_model_save(record);
    if (!record.saved) message(kMessageX, kMessageY, " Can't Save File ");
}

void model_set(std::uint8_t flag) {
    if (flag == 0) {
        FirstWord word(kWorkNameMax);
        if (!read_file_bytes(find_in_current_directory(kWorkFileName), [&](char c) { return word.feed(c); })) {
            message2(kMessageX, kMessageY, " Can't Open Model File ");
            set_workname(kNoWorkName);
        } else {
            set_workname(word.word());
            const std::string derived = model_file_name(workname);
            if (stays_in_current_directory(derived))
                data_load(find_in_current_directory(derived).c_str());
            else
                message(kMessageX, kMessageY, " Can't Open File ");  // as for a missing file
        }
    } else {
        const std::string_view name(workname);
        if (!replace_file(find_in_current_directory(kWorkFileName),
                          std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())))
            message(kMessageX, kMessageY, " Can't Save File ");
    }
    show_workname();
}
