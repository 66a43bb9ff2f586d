#pragma once
// Fixture of the bar screens: a model record with codes, limits and saved values for every
// item, and keys that reach the program only when it waits for one, so a check can look at
// the screen exactly as the technician sees it before each key.
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "adjust/state.h"
#include "platform/hw/port_registers.h"
#include "model/files.h"
#include "model/sfd.h"
#include "platform/pc/display.h"
#include "sim/monitor.h"
#include "sim/virtual_port.h"
#include "support/harness.h"
#include "support/scratch_dir.h"

// The virtual port, noting the virtual time at which the monitor took each frame.
class TimedPort final : public PortRegisters {
public:
    TimedPort(SimMonitor& monitor, VirtualClock& clock) : monitor_(monitor), port_(monitor), clock_(clock) {}
    void write_data(std::uint8_t value) override {
        port_.write_data(value);
        while (frame_ms.size() < monitor_.frames().size()) frame_ms.push_back(clock_.now_ms());
    }
    std::uint8_t read_status() override { return port_.read_status(); }
    void delay_unit() override { port_.delay_unit(); }
    std::vector<std::uint64_t> frame_ms;

private:
    SimMonitor& monitor_;
    VirtualPort port_;
    VirtualClock& clock_;
};

// One Set-VCP frame as the monitor took it.
struct Vcp {
    int code, value;
    bool operator==(const Vcp&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Vcp& v) {
    return os << "{0x" << std::hex << v.code << ", " << std::dec << v.value << "}";
}

// A current directory of its own holding the model file MODEL.SFD, made from FDATA.
class ModelDir {
public:
    static constexpr const char* kFile = "MODEL.SFD";
    ModelDir() {
        std::strcpy(workname, "MODEL.DAT");
        std::ofstream(kFile, std::ios::binary).write(reinterpret_cast<const char*>(&FDATA), sizeof FDATA);
    }
    ModelDir(const ModelDir&) = delete;
    ModelDir& operator=(const ModelDir&) = delete;

    std::vector<std::uint8_t> file() const {
        std::ifstream in(dir_ / kFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::uint8_t> record() {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&FDATA);
        return {p, p + sizeof FDATA};
    }

private:
    ScratchDir dir_{"iicadj-adjust"};
};

// Keeps the screen as it was at every terminal refresh (every key wait and every pause).
class RefreshProbe final : public ScreenView {
public:
    void refresh() override { shots.push_back(g_screen); }
    bool ever(const std::function<bool(const CellScreen&)>& seen) const {
        for (const CellScreen& s : shots)
            if (seen(s)) return true;
        return false;
    }
    std::vector<CellScreen> shots;
};

inline std::string text_of(const CellScreen& s, int y, int from, int to) {
    std::string out;
    for (int x = from; x <= to; ++x) out.push_back(static_cast<char>(s.cells[static_cast<std::size_t>(y * 80 + x)].ch));
    return out;
}

// Item numbers of the six screens, by screen number.
inline constexpr int kFirstItem[] = {0, 6, 24, 15, 19, 12};

class AdjustTest : public SystemTest {
protected:
    static constexpr int kLimit = 100;
    static constexpr int kSaved = 50;
    static constexpr int code_of(int item) { return 0x10 + item; }  // VCP code given to item n

    void SetUp() override {
        SystemTest::SetUp();
        keys_.set_pace(ScriptedKeys::Pace::WhenBlocked);
        for (int i = 0; i < kSavedItems; ++i) {
            const auto n = static_cast<std::size_t>(i);
            FDATA.ADJ_Data[0][n] = static_cast<std::uint8_t>(code_of(i));
            FDATA.ADJ_Data[2][n] = kLimit;
            FDATA.SaveADJData[n] = kSaved;
        }
        for (Mode_Save& m : FDATA.MData) m.Work = 1;
        start_monitor({});
    }
    void TearDown() override {
        set_port_backend(nullptr);
        set_screen_view(nullptr);
        SystemTest::TearDown();
    }

    void start_monitor(SimFaults faults) {
        set_port_backend(nullptr);
        monitor_ = std::make_unique<SimMonitor>(std::move(faults));
        port_ = std::make_unique<TimedPort>(*monitor_, clock_);
        set_port_backend(port_.get());
    }

    // Every Set-VCP frame the monitor took, in order.
    std::vector<Vcp> frames() const {
        std::vector<Vcp> out;
        for (const SimFrame& f : monitor_->frames()) {
            EXPECT_EQ(f.bytes.size(), 8u);
            EXPECT_TRUE(f.accepted);
            if (f.bytes.size() == 8) out.push_back({f.bytes[4], f.bytes[6]});
        }
        return out;
    }
    std::size_t frame_count() const { return monitor_->frames().size(); }
    // Virtual time between frame i and the frame after it, or the end of the run.
    std::uint64_t gap_after(std::size_t i) const {
        const auto& t = port_->frame_ms;
        return (i + 1 < t.size() ? t[i + 1] : clock_.now_ms()) - t[i];
    }

    void press(KeyCode k, ScriptedKeys::Check before = {}) { keys_.push(k, std::move(before)); }
    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys_.push(k);
    }
    void type(std::string_view t) {
        for (char c : t) keys_.push(key_of_char(c));
    }

    std::unique_ptr<SimMonitor> monitor_;
    std::unique_ptr<TimedPort> port_;
};
