// Feeds any bytes to the model file and work file readers: the bytes become MNT.WRK and the
// model file it names, in a scratch directory, and start-up loads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/files.h"
#include "model/names.h"
#include "platform/os/clock.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace {

// Any key, at once: the start-up message waits for one.
class AnyKey final : public KeySource {
public:
    bool wait_key(int) override { return true; }
    KeyCode take_key() override { return 0x1C0D; }
};

struct Scratch {
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "iicadj-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        set_key_source(&keys);
        set_clock(&clock);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    AnyKey keys;
    SteppingClock clock;
};

// Works in the scratch directory and goes back, so the fuzzer's own paths stay valid.
class InScratch {
public:
    explicit InScratch(const std::filesystem::path& dir) : home_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InScratch() { std::filesystem::current_path(home_); }

private:
    std::filesystem::path home_;
};

void put(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    const InScratch in_scratch(scratch.dir);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());

    // The first byte splits the input: the work file, then the model file.
    const std::size_t split = size == 0 ? 0 : std::min<std::size_t>(data[0], size - 1) + 1;
    const std::string_view work(reinterpret_cast<const char*>(data) + (size ? 1 : 0), split > 0 ? split - 1 : 0);
    put(kWorkFileName, reinterpret_cast<const std::uint8_t*>(work.data()), work.size());
    const std::string word = first_word(work, kWorkNameMax);
    const std::string model = model_file_name(word);
    if (stays_in_current_directory(model) && model.size() < 200) put(model.c_str(), data + split, size - split);

    screen_reset();
    keyboard_reset();
    model_set(0);
    if (std::strlen(workname) > kWorkNameMax || word != workname) std::abort();
    // What a save writes must be the record, byte for byte.
    data_save_auto();
    if (stays_in_current_directory(model)) {
        std::ifstream in(model, std::ios::binary);
        std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (back.size() != sizeof FDATA || std::memcmp(back.data(), &FDATA, sizeof FDATA) != 0) std::abort();
    }
    return 0;
}
