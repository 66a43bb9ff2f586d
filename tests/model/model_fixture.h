#pragma once
// Fixture for the model file tests: each test runs in a fresh directory of its own, and the
// screen is captured whenever the system waits (a key read, a delay), so the pop-ups and the
// browser can be looked at while they are up.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "model/files.h"
#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "support/harness.h"
#include "support/scratch_dir.h"

using ScreenCells = std::array<Cell, screen_geom::kCells>;

// Passes delays through and keeps the screen as it was when each delay began.
class CapturingClock final : public Clock {
public:
    CapturingClock(Clock& inner, std::vector<ScreenCells>& all) : inner_(inner), all_(all) {}
    void sleep_ms(unsigned ms) override {
        all_.push_back(g_screen.cells);
        inner_.sleep_ms(ms);
    }
    std::uint64_t now_us() override { return inner_.now_us(); }

private:
    Clock& inner_;
    std::vector<ScreenCells>& all_;
};

// The red pop-up text of row 10 from column 20 in a captured screen, or "" when none is up.
inline std::string popup_text(const ScreenCells& cells, int x = 20, int y = 10) {
    std::string s;
    for (int c = x; c < screen_geom::kCols; ++c) {
        const Cell& cell = cells[static_cast<std::size_t>(y * screen_geom::kCols + c)];
        if (cell.attr != 0x4F) break;
        s.push_back(static_cast<char>(cell.ch));
    }
    return s;
}

inline std::string text_of(const ScreenCells& cells, int y, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(cells[static_cast<std::size_t>(y * screen_geom::kCols + c)].ch));
    return s;
}

inline std::uint8_t attr_of(const ScreenCells& cells, int x, int y) {
    return cells[static_cast<std::size_t>(y * screen_geom::kCols + x)].attr;
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string file_text(const std::filesystem::path& p) {
    const auto b = file_bytes(p);
    return {b.begin(), b.end()};
}

// A recognisable record image: byte i holds a value that differs from its neighbours.
inline std::vector<std::uint8_t> pattern_image(std::uint8_t seed) {
    std::vector<std::uint8_t> img(kSfdSize);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return img;
}

inline std::vector<std::uint8_t> fdata_bytes() {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&FDATA);
    return {p, p + sizeof FDATA};
}

class ModelDirTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        scratch_.emplace("iicadj-model");
        dir_ = scratch_->path();
        keys_.set_pace(ScriptedKeys::Pace::WhenBlocked);
        keys_.on_take = [this] { waits_.push_back(g_screen.cells); };
        set_clock(&captured_clock_);
    }
    void TearDown() override {
        scratch_.reset();
        SystemTest::TearDown();
    }

    // Every pop-up text that was up while the system waited, in order.
    std::vector<std::string> popups() const {
        std::vector<std::string> out;
        for (const auto& s : waits_)
            if (auto t = popup_text(s); !t.empty() && (out.empty() || out.back() != t)) out.push_back(t);
        return out;
    }

    // The names in the current directory, sorted.
    std::vector<std::string> dir_names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<ScratchDir> scratch_;
    std::filesystem::path dir_;  // the current directory during the test
    std::vector<ScreenCells> waits_;  // the screen at every wait, keys and delays alike
    CapturingClock captured_clock_{clock_, waits_};
};
