/*
 * Builds the state in layers, bus first and station setup last, and drops it in the opposite
 * order, because the records file must be closed before its directory goes. A test sends a code
 * through unit(), which works on the shared store_ and setup_, and then reads the result from two
 * sides: unit_events() from the records and monitor_edid() from the simulated EEPROM. Calling
 * open_store() again reaches the same file, which is how a test gets a second station or a
 * restart.
 */
#pragma once
// The production line's tests: a simulated monitor on the virtual clock, a SQLite records file
// in a scratch directory with a session open, and a station set up on a demo model.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "edid/decode.h"
#include "production/setup.h"
#include "production/unit.h"
#include "records/store.h"
#include "support/scratch_dir.h"
#include "support/sim_bus.h"

namespace line_test {

inline constexpr std::uint8_t kEdidBlockByte = 0xAE;
inline constexpr std::uint8_t kEdidAt = 0x80;

class LineTest : public SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        scratch_.emplace("iicadj-line");
        store_ = open_store("s1");
        setup_ = station("s1");
    }
    void TearDown() override {
        store_.reset();
        scratch_.reset();
        SimBusTest::TearDown();
    }

    // Starts a new session on each call and hands the store to the caller. The move is spelled out
    // because a member of a local is not moved by a plain return.
    std::unique_ptr<records::Store> open_store(const std::string& station) {
        records::StoreOpened opened = records::Store::open((scratch_->path() / "records.db").string());
        EXPECT_TRUE(opened.store) << opened.error;
        records::SessionInfo info;
        info.station = station;
        info.operator_name = "op";
        info.program_version = "test";
        info.bus = "simulated";
        EXPECT_TRUE(opened.store->start_session(info).ok());
        return std::move(opened.store);
    }

    // The model file and the name replace whatever texts held, while a given week is kept. The
    // fixed default week keeps expected texts such as "made 2024-W07" independent of the day the
    // tests run.
    line::StationSetup station(const std::string& name, line::SetupTexts texts = {}) {
        texts.model_file = std::string(IICADJ_DEMO_DIR) + "/CRT15S.SFD";
        texts.station = name;
        if (texts.made.empty()) texts.made = "2024-W07";
        std::string why;
        std::optional<line::StationSetup> s = line::make_setup(texts, 0, why);
        EXPECT_TRUE(s) << why;
        return s.value_or(line::StationSetup{});
    }

    edid::Decoded monitor_edid() {
        edid::Block b{};
        const Bytes bytes = sim().eeprom_bytes(kEdidBlockByte, kEdidAt, static_cast<int>(b.size()));
        std::copy(bytes.begin(), bytes.end(), b.begin());
        return edid::decode(b);
    }

    line::UnitResult unit(const std::string& code, bool rework = false) {
        return line::run_unit(*store_, setup_, code, rework);
    }

    std::vector<records::EventRow> unit_events() {
        records::Read<std::vector<records::EventRow>> rows = store_->list({});
        EXPECT_TRUE(rows.value) << rows.error;
        std::vector<records::EventRow> units;
        for (records::EventRow& e : rows.value.value_or(std::vector<records::EventRow>{}))
            if (e.action == records::kActionUnit) units.push_back(std::move(e));
        return units;
    }

    std::optional<ScratchDir> scratch_;
    std::unique_ptr<records::Store> store_;
    line::StationSetup setup_;
};

}  // namespace line_test
