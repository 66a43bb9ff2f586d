#pragma once
// Fixture for the editors: keys handed over one at a time, only when the system blocks for
// one, so each read sees the screen as it was at that moment; and a scratch working
// directory holding the current model's file.
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "model/files.h"
#include "model/sfd.h"
#include "platform/pc/screen.h"
#include "support/harness.h"
#include "support/scratch_dir.h"

class EditorTest : public SystemTest {
protected:
    static constexpr const char* kWorkName = "EDTEST.DAT";
    static constexpr const char* kModelFile = "EDTEST.SFD";
    static constexpr std::size_t kAdjOffset = 360;
    static constexpr std::size_t kEdidOffset = 915;

    void SetUp() override {
        SystemTest::SetUp();
        keys_.set_pace(ScriptedKeys::Pace::WhenBlocked);
        scratch_.emplace("iicadj-editors");
        std::strcpy(workname, kWorkName);
        set_attr(0x3A);            // what the help line leaves current
        set_cursor_shape(1, 0);    // the main screen hides the text cursor
    }
    void TearDown() override {
        scratch_.reset();
        SystemTest::TearDown();
    }

    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) keys_.push(k);
    }
    void press_n(KeyCode k, int n) {
        for (int i = 0; i < n; ++i) keys_.push(k);
    }
    void type(std::string_view t) {
        for (char c : t) keys_.push(key_of_char(c));
    }

    // Writes the current record as the model file, as a loaded model would have it.
    void write_model_file() {
        std::ofstream out(kModelFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&FDATA), sizeof FDATA);
    }
    std::vector<std::uint8_t> read_model_file() const {
        std::ifstream in(kModelFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::uint8_t> record_image() {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&FDATA);
        return {p, p + sizeof FDATA};
    }
    // Fills every byte of the record with a pattern, so that stray writes show.
    static void fill_record() {
        auto* p = reinterpret_cast<std::uint8_t*>(&FDATA);
        for (std::size_t i = 0; i < sizeof FDATA; ++i) p[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // Fills the whole screen with distinct cells, so that a restore that is off shows.
    static void fill_screen() {
        for (int i = 0; i < screen_geom::kCells; ++i)
            g_screen.cells[static_cast<std::size_t>(i)] =
                Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i % 251)};
    }

    std::optional<ScratchDir> scratch_;
};
