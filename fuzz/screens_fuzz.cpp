// Whole key sequences through the screens: the program from start-up, on the simulated
// monitor, in a scratch working directory that holds model files, MNT.WRK and links that
// lead out of it. Each input byte is one key of those the screens answer to. Whatever the
// keys do, nothing may crash and no file outside the working directory may change.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "adjust/state.h"
#include "app/backends.h"
#include "bus/line/lpt.h"
#include "bus/transport.h"
#include "model/files.h"
#include "platform/os/clock.h"
#include "platform/pc/display.h"
#include "platform/os/exit.h"
#include "platform/pc/keyboard.h"
#include "platform/term/keydecode.h"
#include "platform/hw/port_registers.h"
#include "platform/pc/screen.h"
#include "platform/hw/syscalls.h"
#include "shell/startup.h"
#include "shell/menu.h"
#include "shell/screen/textscreen.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"
#include "support/rooms.h"

namespace fs = std::filesystem;

namespace {

// A typed character as the keyboard gives it, with its scan code.
constexpr KeyCode ch(char c) { return static_cast<KeyCode>(static_cast<unsigned char>(c)); }

// The keys the screens answer to, and a few they must ignore; characters get their scan
// codes when the table is first used.
std::array<KeyCode, 44> kKeys = {
    keys::kEnter, keys::kEsc,  keys::kUp,   keys::kDown, keys::kLeft, keys::kRight, keys::kHome, keys::kEnd,
    keys::kPgUp,  keys::kPgDn, keys::kF10,  keys::kSpace, keys::kBackspace, keys::kTab, keys::kDel, keys::kShiftF6,
    ch('y'),      ch('n'),     ch('d'),     ch('c'),     ch('e'),     ch('q'),      ch('f'),     ch('t'),
    ch('b'),      ch('a'),     ch('s'),     ch('l'),     ch('u'),     ch('m'),      ch('2'),     ch('6'),
    ch('0'),      ch('1'),     ch('5'),     ch('9'),     ch('A'),     ch('F'),      ch('x'),     ch('Y'),
    keys::kF1,    keys::kIns,  ch('3'),     ch('7'),
};

struct OutOfKeys {};

// How many looks for a key already typed, one after another, the program gets before the next
// key is typed anyway, as a technician in front of a screen that polls the keyboard while it
// waits (on a monitor that does not answer, say) would; once every key is typed, before the
// input ends.
constexpr int kLooksBeforeTheNextKey = 1000;

class FuzzKeys final : public KeySource {
public:
    void load(const std::uint8_t* d, std::size_t n) {
        data_ = d;
        size_ = n;
        pos_ = 0;
        looks_ = 0;
    }
    // Keys come as a technician types them, one whenever the program waits for one: a look
    // for a key already typed finds none, so no typed-ahead flush eats the sequence. An input
    // ends when the program waits for a key after the last one, or keeps looking for one.
    bool wait_key(int wait_ms) override {
        const bool typed = wait_ms < 0 || ++looks_ > kLooksBeforeTheNextKey;
        if (!typed) return false;
        looks_ = 0;
        if (pos_ >= size_) throw OutOfKeys{};
        return true;
    }
    KeyCode take_key() override {
        if (pos_ >= size_) throw OutOfKeys{};
        const KeyCode k = kKeys[data_[pos_++] % kKeys.size()];
        return (k & 0xFF00) == 0 ? pc_key_of_ascii(static_cast<std::uint8_t>(k)) : k;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    int looks_ = 0;  // looks since the last key was typed or waited for
};

class ThrowingExit final : public ExitHandler {
public:
    [[noreturn]] void exit_with(int status) override { throw ProgramExit{status}; }
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything under a directory, name to contents (links as their target).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path p = it->path();
        if (fs::is_symlink(p)) out[p.string()] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_regular_file(p)) out[p.string()] = read_all(p);
        else out[p.string()] = "<dir>";
    }
    return out;
}

// A model whose items all have a limit, so every adjustment screen opens.
SFD demo_record(std::uint8_t seed) {
    SFD r{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    for (std::size_t n = 0; n < r.ADJ_Data[0].size(); ++n) {
        r.ADJ_Data[0][n] = static_cast<std::uint8_t>(0x10 + n);
        r.ADJ_Data[2][n] = static_cast<std::uint8_t>(0x40 + n);
    }
    for (auto& m : r.MData) m.Work = 1;
    for (auto& v : r.SaveADJData) v = static_cast<std::uint8_t>(v % 0x40);
    return r;
}

void write_file(const fs::path& p, const void* data, std::size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

struct Scratch {
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "iicadj-fuzz-screens-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        root = tmpl;
        work = root / "work";
        outside = root / "outside";
        fs::create_directories(outside);
        const SFD victim = demo_record(99);
        write_file(outside / "VICTIM.SFD", &victim, sizeof victim);
        write_file(outside / "WORK", "VICTIM.DAT", 10);
        outside_before = snapshot(outside);
        set_key_source(&keys);
        set_clock(&clock);
        set_exit_handler(&exit);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The working directory as a technician's would be: two models, the work file, and links
    // that lead out of it (one to a file there, one to a file not yet there).
    void fresh_work(bool work_file_linked) {
        std::error_code ec;
        fs::remove_all(work, ec);
        fs::create_directories(work);
        for (const char* name : {"A.SFD", "B.SFD"}) {
            const SFD r = demo_record(static_cast<std::uint8_t>(name[0]));
            write_file(work / name, &r, sizeof r);
        }
        if (work_file_linked)
            fs::create_symlink(outside / "WORK", work / "MNT.WRK");
        else
            write_file(work / "MNT.WRK", "A.DAT", 5);
        fs::create_symlink(outside / "VICTIM.SFD", work / "OUT.SFD");
        fs::create_symlink("../outside/MADE.SFD", work / "GONE.SFD");
        fs::create_symlink(outside / "WORK", work / "LINKED.WRK");
    }
    fs::path root, work, outside;
    std::map<std::string, std::string> outside_before;
    FuzzKeys keys;
    SteppingClock clock;
    ThrowingExit exit;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    // The first byte's top bit: MNT.WRK itself a link that leads out.
    scratch.fresh_work(size > 0 && (data[0] & 0x80) != 0);
    const fs::path home = fs::current_path();
    fs::current_path(scratch.work);

    reset_system_state();
    scratch.keys.load(data, size);
    {
        // The bus as the program's start wires it: the simulated monitor on the virtual
        // printer port, with the line-level transport.
        AppOptions opts;
        opts.simulate = true;
        PortSetup bus(opts);
        try {
            iicadj_main();
        } catch (const OutOfKeys&) {
        } catch (const ProgramExit&) {
        }
    }
    fs::current_path(home);
    if (std::getenv("IICADJ_FUZZ_SHOW") != nullptr) {  // the last screen, to see where a sequence got
        for (int y = 0; y < 25; ++y) {
            std::string row;
            for (int x = 0; x < 80; ++x) {
                const std::uint8_t c = cell_at(x, y).ch;
                row.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '#');
            }
            std::fprintf(stderr, "%s\n", row.c_str());
        }
    }

    if (snapshot(scratch.outside) != scratch.outside_before) std::abort();  // a file outside changed
    return 0;
}
