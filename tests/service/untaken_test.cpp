// A command the monitor refused, or took and did not keep (a write-protected EEPROM), says so
// after its frames and waits: never a success text, never nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/transport.h"
#include "service/service.h"
#include "service/service_test.h"
#include "support/sim_i2c.h"

namespace {

class UntakenTest : public ServiceTest {};

SimFaults read_only() {
    SimFaults f;
    f.eeprom_read_only = true;
    return f;
}

// An EEPROM whose clear shows only after this many reads of the old contents.
SimFaults slow_clear(int reads) {
    SimFaults f;
    f.clear_after_reads = reads;
    return f;
}

SimFaults refused_frames(std::initializer_list<int> frames) {
    SimFaults f;
    for (int frame : frames) f.nacks.push_back({frame, 7});  // a data byte of each frame
    return f;
}

TEST_F(UntakenTest, EachCommandSaysWhatTheMonitorDid) {
    const struct {
        const char* name;
        void (*command)();
        KeyCode key;
        SimFaults faults;
        int x, y;
        const char* shown;      // the result line, at some refresh
        const char* not_shown;  // a success text that must never show
    } cases[] = {
        {"ALL CLEAR done", eeprom_clr, key_of_char('y'), {}, 24, 19, " All data in EEPROM are erased !!!!", nullptr},
        {"ALL CLEAR write-protected", eeprom_clr, key_of_char('y'), read_only(), 24, 19,
         " Not erased: 222 bytes still set !", " All data"},
        // Half of the first read-back still old; the second, within the second, erased.
        {"ALL CLEAR erasing slowly", eeprom_clr, key_of_char('y'), slow_clear(4), 24, 19,
         " All data in EEPROM are erased !!!!", " Not erased"},
        {"ALL CLEAR erasing too slowly", eeprom_clr, key_of_char('y'), slow_clear(20), 24, 19, " Not erased: ",
         " All data"},
        {"Init all done", init_eep, key_of_char('y'), {}, 24, 19, " EEPROM is initialized !", nullptr},
        {"Init page done", init_eep, key_of_char('2'), {}, 24, 19, " Page 2 is initialized !", nullptr},
        {"Init write-protected", init_eep, key_of_char('3'), read_only(), 24, 19, " Not erased: ", " Page"},
        // Frames 2 and 5 of block A8 refused: 32 bytes keep the factory contents.
        {"Init refused frames", init_eep, key_of_char('0'), refused_frames({2, 5}), 24, 19,
         " The monitor refused: 32 bytes set !", " Page"},
        {"PRESET START refused", adj_start, key_of_char('y'), refused_frames({1}), 24, 19,
         " The monitor refused the command !", nullptr},
        {"SELF RASTER write-protected", self_ras, key_of_char('n'), read_only(), 10, 15,
         " The EEPROM did not keep the mode! Write-protected?", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults = c.faults;
        start_monitor(faults);
        // The factory EEPROM: 222 bytes other than 0xFF (all of A8 0x00-0x4F among them), 0x00 as
        // the raster mode.
        press({c.key});
        run(c.command);
        EXPECT_TRUE(ever_showed(c.x, c.y, c.shown)) << "never showed '" << c.shown << "'";
        if (c.not_shown != nullptr) {
            EXPECT_FALSE(ever_showed(24, 19, c.not_shown));
        }
    }
}

// Through an adapter that goes away (unplugged) in the middle, the line names the adapter:
// the monitor did nothing wrong.
TEST_F(UntakenTest, AnAdapterGoneMidwayIsNamed) {
    const struct {
        const char* name;
        void (*command)();
        KeyCode key;
        int gone_after;  // transfers: the presence check and its unused address, then frames
    } cases[] = {
        {"Init page", init_eep, key_of_char('2'), 2 + 3},
        {"PRESET START", adj_start, key_of_char('y'), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_monitor({});
        SimI2c i2c(bus_, {.path = SimI2c::kPath, .gone_after = c.gone_after});
        press({c.key});
        run(c.command);
        EXPECT_TRUE(ever_showed(24, 19, " i2c-4: the adapter is gone !"));
        EXPECT_FALSE(ever_showed(24, 19, " The monitor"));
    }
}

// What ALL CLEAR and Init count is what reads back: a monitor that kept some bytes of one
// block is told apart from one that kept all of them.
TEST_F(UntakenTest, TheCountIsOfTheBytesThatReadBackSet) {
    start_monitor(read_only());
    for (int i = 0; i < 256; ++i) bus_.monitor().set_eeprom_at(0xAA, static_cast<std::uint8_t>(i), 0xFF);
    bus_.monitor().set_eeprom_at(0xAA, 0x10, 0x00);
    press({key_of_char('1')});
    run(init_eep);
    EXPECT_TRUE(ever_showed(24, 19, " Not erased: 1 byte still set !"));
}

// An acknowledged PRESET START keeps its screen and waits as they were: no line, no wait added.
TEST_F(UntakenTest, PresetStartAcknowledgedShowsNothing) {
    press({key_of_char('y')});
    run(adj_start);
    EXPECT_FALSE(ever_showed(24, 19, " The monitor"));
    EXPECT_EQ(clock_.sleeps, (std::vector<unsigned>{5, 5}));
}

}  // namespace
