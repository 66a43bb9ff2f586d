// build/iicadj writing the simulated monitor's EEPROM (a restore, an EDID write) and sent a
// terminate signal part way: the frame in progress finishes (the EDID's frames as one unit),
// the monitor state then holds whole frames only, stderr says what it holds, and the program
// ends with the signal's status. The state file is saved after every change, so the test
// waits on it to send the signal at a chosen point, whatever the machine's speed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/store.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

constexpr std::size_t kImage = 1024;
constexpr std::size_t kFrame = 16;
using Image = std::vector<std::uint8_t>;

// The EEPROM in a state file, in the order A8, AA, AC, AE; empty while the file is incomplete.
Image eeprom_of_state(const std::string& text) {
    Image out(kImage, 0);
    std::size_t rows = 0;
    std::istringstream in(text);
    std::string word;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        unsigned block = 0, offset = 0;
        if (!(row >> word) || word != "eeprom" || !(row >> std::hex >> block >> offset)) continue;
        const std::size_t at = (block - 0xA8) / 2 * 256 + offset;
        for (std::size_t i = 0; i < kFrame; ++i) {
            unsigned b = 0;
            row >> std::hex >> b;
            if (at + i < kImage) out[at + i] = static_cast<std::uint8_t>(b);
        }
        ++rows;
    }
    return rows == kImage / kFrame ? out : Image{};
}

// How many frames from the start hold the new image, when every later one holds the old one
// (-1 when the state is no such prefix: a frame cut, or frames out of order).
int new_prefix(const Image& state, const Image& old_image, const Image& new_image) {
    int frames = 0;
    bool in_old = false;
    for (std::size_t at = 0; at < kImage; at += kFrame) {
        bool is_new = true, is_old = true;
        for (std::size_t i = at; i < at + kFrame; ++i) {
            is_new = is_new && state[i] == new_image[i];
            is_old = is_old && state[i] == old_image[i];
        }
        if (is_new && !in_old) ++frames;
        else if (is_old) in_old = true;
        else return -1;
    }
    return frames;
}

struct Child {
    int pid = -1;
    int status = 0;
    bool ended = false;
};

class TransferSignalE2E : public ::testing::Test {
protected:
    // The program on the scratch directory's state file, stderr into err.txt.
    Child start(const std::vector<std::string>& args) {
        Child r;
        r.pid = ::fork();
        if (r.pid == 0) {
            const int err = ::open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = ::open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::dup2(out, 1);
            std::vector<std::string> all{IICADJ_BINARY, "--simulate", "--monitor-state", (dir_ / "st").string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return r;
    }
    // Waits (bounded) until `ready` holds of the state file's EEPROM.
    template <class Ready>
    bool wait_state(Ready ready) {
        for (int i = 0; i < 2000; ++i) {
            const Image s = eeprom_of_state(text_of_file(dir_ / "st"));
            if (!s.empty() && ready(s)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits (bounded, 20 s) for the end; the process is killed when it does not come.
    int wait_end(Child& r) {
        for (int i = 0; i < 2000; ++i) {
            if (::waitpid(r.pid, &r.status, WNOHANG) == r.pid) return r.status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, &r.status, 0);
        ADD_FAILURE() << "the program did not end";
        return r.status;
    }
    void write_file(const std::string& name, const Image& bytes) {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    Image old_eeprom() {
        Child r = start({"eeprom", "backup", (dir_ / "old.bin").string()});
        EXPECT_EQ(wait_end(r), 0);
        const std::string text = text_of_file(dir_ / "old.bin");
        return Image(text.begin(), text.end());
    }
    std::string err() const { return text_of_file(dir_ / "err.txt"); }
    ScratchDir dir_{"iicadj-transfer-signal", ScratchDir::Enter::No};
};

// The report for a restore stopped after `frames` frames, every one read back as written.
std::string expected_report(int frames) {
    static const std::array<const char*, 4> names{"A8", "AA", "AC", "AE"};
    std::string whole, text;
    for (int k = 0; k < 4; ++k) {
        const int in_block = std::clamp(frames - 16 * k, 0, 16);
        if (in_block == 16) whole += std::string(whole.empty() ? "" : ", ") + names[k];
    }
    if (!whole.empty()) text = whole + " written and verified";
    const int full = frames / 16;
    if (full < 4) {
        if (frames % 16 != 0) {
            char part[64];
            std::snprintf(part, sizeof part, "%s%s written to 0x%02X and verified", text.empty() ? "" : ", ",
                          names[static_cast<std::size_t>(full)], frames % 16 * 16 - 1);
            text += part;
        }
        std::string rest;
        for (int k = full + (frames % 16 != 0 ? 1 : 0); k < 4; ++k) rest += std::string(rest.empty() ? "" : ", ") + names[k];
        if (!rest.empty()) text += (text.empty() ? "" : ", ") + rest + " not written";
        text += "; run the restore again";
    }
    return "iicadj: interrupted: " + text + "\n";
}

TEST_F(TransferSignalE2E, RestoreStopsBetweenFramesAndSaysWhatTheMonitorHolds) {
    const Image old_image = old_eeprom();
    ASSERT_EQ(old_image.size(), kImage);
    const std::string old_state = text_of_file(dir_ / "st");
    Image new_image(kImage);
    for (std::size_t i = 0; i < kImage; ++i) new_image[i] = static_cast<std::uint8_t>(~old_image[i]);
    write_file("new.bin", new_image);
    const struct {
        int signal;
        int after_frames;  // the signal goes once the state holds this many new frames
    } cases[] = {{SIGTERM, 1}, {SIGHUP, 20}, {SIGINT, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after_frames);
        std::ofstream(dir_ / "st") << old_state;  // the monitor as it was

        Child r = start({"eeprom", "restore", (dir_ / "new.bin").string()});
        ASSERT_TRUE(wait_state([&](const Image& s) { return new_prefix(s, old_image, new_image) >= c.after_frames; }));
        ASSERT_EQ(::kill(r.pid, c.signal), 0);
        const int status = wait_end(r);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const int held = new_prefix(eeprom_of_state(text_of_file(dir_ / "st")), old_image, new_image);
        ASSERT_GE(held, c.after_frames) << "a frame was cut";
        EXPECT_EQ(err(), expected_report(held));
    }
}

// What a dropped ssh session, a service manager or a script sends: more signals while the
// first waits for the frame in progress. None of them cuts a frame or the report.
TEST_F(TransferSignalE2E, FurtherSignalsWaitForTheFrameAndTheReportAsTheFirstDoes) {
    const Image old_image = old_eeprom();
    const std::string old_state = text_of_file(dir_ / "st");
    Image new_image(kImage);
    for (std::size_t i = 0; i < kImage; ++i) new_image[i] = static_cast<std::uint8_t>(~old_image[i]);
    write_file("new.bin", new_image);
    const struct {
        const char* what;
        std::vector<int> signals;  // 20 ms apart, so that the kernel keeps each one
    } cases[] = {
        {"TERM, TERM", {SIGTERM, SIGTERM}},
        {"TERM, INT", {SIGTERM, SIGINT}},
        {"HUP, HUP, CONT (a hang-up)", {SIGHUP, SIGHUP, SIGCONT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir_ / "st") << old_state;
        Child r = start({"eeprom", "restore", (dir_ / "new.bin").string()});
        ASSERT_TRUE(wait_state([&](const Image& s) { return new_prefix(s, old_image, new_image) >= 2; }));
        for (int sig : c.signals) {
            ASSERT_EQ(::kill(r.pid, sig), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const int status = wait_end(r);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signals.front());
        const int held = new_prefix(eeprom_of_state(text_of_file(dir_ / "st")), old_image, new_image);
        ASSERT_GE(held, 2) << "a frame was cut";
        EXPECT_EQ(err(), expected_report(held));
    }
}

TEST_F(TransferSignalE2E, EdidWriteFinishesAllEightFramesThenEnds) {
    const Image old_image = old_eeprom();
    ASSERT_EQ(old_image.size(), kImage);
    Image edid(old_image.begin() + 768 + 128, old_image.end());
    // All but the header and the version, which even --force does not write without.
    for (std::size_t i = 8; i < 127; ++i)
        if (i != 0x12 && i != 0x13) edid[i] = static_cast<std::uint8_t>(edid[i] ^ 0x5A);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + edid[i]);
    edid[127] = static_cast<std::uint8_t>(0x100 - sum);
    write_file("new.bin", edid);
    Image new_image = old_image;
    std::copy(edid.begin(), edid.end(), new_image.begin() + 768 + 128);
    // Bytes that are hardly an EDID any more, written as they are: the signal is what this is about.
    Child r = start({"edid", "write", "--force", (dir_ / "new.bin").string()});
    // The first EDID frame in place: the program is inside the EDID's eight frames.
    ASSERT_TRUE(wait_state([&](const Image& s) { return s[768 + 128 + 8] == new_image[768 + 128 + 8]; }));
    ASSERT_EQ(::kill(r.pid, SIGHUP), 0);
    const int status = wait_end(r);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_EQ(eeprom_of_state(text_of_file(dir_ / "st")), new_image) << "the EDID was left half new";
    EXPECT_TRUE(err().ends_with("\niicadj: interrupted: the EDID written and verified\n")) << err();
}

}  // namespace

namespace {

// A dropped ssh session, as a terminal gives it: an interactive shell, the session leader of
// its terminal, runs the program in the foreground, and the terminal is hung up under both
// (the tmux server ends). The shell passes its SIGHUP on, the kernel sends its own, and
// stderr is gone: the monitor keeps whole frames and the line the program would have said is
// where it can be found.
class HangUpE2E : public TransferSignalE2E {
protected:
    // The shell in the pane, the program started from it as typed at its prompt.
    void run_in_shell(const std::string& args) {
        copy_demo_models(dir_.path());
        shell_ = std::make_unique<TmuxSession>("PS1='ready> ' exec bash --norc --noprofile -i", 80, 25,
                                               "tmux-256color", dir_.str());
        ASSERT_TRUE(shell_->started());
        ASSERT_TRUE(shell_->wait_for("ready>"));
        shell_->text("sh -c 'echo $$ > iicadj.pid; exec " + std::string(IICADJ_BINARY) +
                     " --simulate --monitor-state st " + args + "'");
        shell_->keys({"Enter"});
        ASSERT_TRUE(shell_->wait_until([&] { return std::ifstream(dir_ / "iicadj.pid") >> pid_ && pid_ > 0; }));
    }
    // The program gone after the hang-up (bounded); its parent went with the terminal, so it
    // is no child of the test's.
    bool hang_up_and_wait() {
        shell_->hang_up();
        for (int i = 0; i < 2000; ++i) {
            const std::string stat = text_of_file("/proc/" + std::to_string(pid_) + "/stat");
            const auto paren = stat.rfind(')');
            if (paren == std::string::npos || stat.substr(paren + 2, 1) == "Z") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        return false;
    }
    std::unique_ptr<TmuxSession> shell_;
    int pid_ = 0;
};

TEST_F(HangUpE2E, RestoreKeepsWholeFramesAndLeavesItsLineInTheRecords) {
    const Image old_image = old_eeprom();
    Image new_image(kImage);
    for (std::size_t i = 0; i < kImage; ++i) new_image[i] = static_cast<std::uint8_t>(~old_image[i]);
    write_file("new.bin", new_image);
    run_in_shell("--records rec.db eeprom restore new.bin");
    ASSERT_TRUE(wait_state([&](const Image& s) { return new_prefix(s, old_image, new_image) >= 3; }));
    ASSERT_TRUE(hang_up_and_wait()) << "the program did not end";

    const int held = new_prefix(eeprom_of_state(text_of_file(dir_ / "st")), old_image, new_image);
    ASSERT_GE(held, 3) << "a frame was cut";
    EXPECT_LT(held, 64) << "the hang-up did not stop the restore";
    records::StoreOpened opened = records::Store::open((dir_ / "rec.db").string());
    ASSERT_TRUE(opened.store) << opened.error;
    const auto events = opened.store->list({});
    ASSERT_TRUE(events.value);
    std::string note;
    for (const records::EventRow& e : *events.value)
        if (e.action == records::kActionNote) note = e.details.value("text", "");
    std::string report = expected_report(held);
    report = report.substr(std::string("iicadj: ").size(), report.size() - std::string("iicadj: \n").size());
    EXPECT_EQ(note, report);
}

TEST_F(HangUpE2E, ScreensWriteEdidFinishesTheEdidAndLeavesItsLineInTheTrace) {
    if (!demo_models_built()) GTEST_SKIP() << "the build made no demo models";
    old_eeprom();
    const std::string before = text_of_file(dir_ / "st");
    run_in_shell("--trace bus.vcd");
    ASSERT_TRUE(shell_->wait_for("MENU Move"));
    shell_->settle();
    shell_->keys({"Right", "Right", "Right", "Right", "Enter"});
    ASSERT_TRUE(shell_->wait_for("Write EDID"));
    shell_->keys({"Down", "Enter"});
    // The state file is saved after every frame: the first changed save is the write under way.
    ASSERT_TRUE(shell_->wait_until([&] { return text_of_file(dir_ / "st") != before; }, 5000));
    ASSERT_TRUE(hang_up_and_wait()) << "the program did not end";

    const std::string bin = std::string(IICADJ_BINARY);
    const std::string in_dir = "cd '" + dir_.str() + "' && ";
    ASSERT_EQ(std::system((in_dir + bin + " model export-edid CRT17A.SFD model.bin").c_str()), 0);
    ASSERT_EQ(std::system((in_dir + bin + " --simulate --monitor-state st edid read -o monitor.bin").c_str()), 0);
    const std::string model = text_of_file(dir_ / "model.bin");
    ASSERT_EQ(model.size(), 128u);
    EXPECT_EQ(text_of_file(dir_ / "monitor.bin"), model) << "the EDID was left half new";
    EXPECT_TRUE(text_of_file(dir_ / "bus.vcd")
                    .ends_with("$comment iicadj: interrupted: Write EDID: the EDID written and verified $end\n"))
        << text_of_file(dir_ / "bus.vcd").substr(text_of_file(dir_ / "bus.vcd").size() - 300);
}

}  // namespace
