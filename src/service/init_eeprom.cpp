// EEPROM initialisation: one block or all four filled with 0xFF, sixteen bytes a frame.
#include <cstdint>
#include <string>
#include <vector>

#include "bus/transport.h"
#include "bus/waits.h"
#include "shell/screen/bus_wait.h"
#include "bus/memory_frame.h"
#include "eeprom/block_write.h"
#include "eeprom/erase_check.h"
#include "platform/os/signals.h"
#include "journal/journal.h"
#include "platform/os/clock.h"
#include "service/service.h"
#include "service/service_window.h"
#include "shell/screen/textscreen.h"

namespace {

constexpr ServiceWindow kInitWindow{
    {17, 10, 63, 20},
    {30, 10, "<< Initialize EEPROM >>"},
    {21, 12, 58, 14},
    {22, 13, "Do you want to initialize all pages?"},
    {{{20, 16, "'Y'Key: All Page will be Initialized !"},
      {20, 17, "'0'~'3'Key: Each page will be initialized"}}},
    {16, 8, 63, 20}};

constexpr PlacedText kResultAt{24, 19, nullptr};
constexpr std::uint8_t kResultAttr = 0x1E;  // yellow on blue, as the other service results
constexpr unsigned kDoneShowMs = 500;
constexpr unsigned kNotDoneShowMs = 1000;
constexpr const char* kRecordsRefusedResult =  " Records not writable: nothing sent !";

// The result line from the read-back of what was written.
std::string result_line(int first, int count, int refused, bool answered, int still_set) {
    if (!answered) return bus_result_line(" The monitor did not answer !");
    const std::string set = std::to_string(still_set) + (still_set == 1 ? " byte" : " bytes");
    if (still_set != 0) return refused != 0 ? " The monitor refused: " + set + " set !" : " Not erased: " + set + " still set !";
    if (count == kEepromBlocks) return " EEPROM is initialized !";
    return " Page " + std::to_string(first) + " is initialized !";
}

// Fills `count` blocks from block `first` with 0xFF, reads back what was written and says it.
// A terminating signal waits for the frame in progress; what the monitor then holds is said
// when the program ends.
void init_blocks(int first, int count) {
    std::vector<std::uint8_t> blocks;
    for (int n = first; n < first + count; ++n) blocks.push_back(eeprom_block(n));
    const std::vector<std::uint8_t> image(blocks.size() * kEepromBlockSize, kErasedByte);
    const BlockImage what{blocks, image};
    const SignalDeferral unit;
    // Recorded as an intent before the first frame: a cut can leave the EEPROM half erased.
    journal::WriteIntent intent{journal::WriteKind::EepromInit, "Init EEPROM", "", {}, {blocks.begin(), blocks.end()}};
    const journal::WriteTicket ticket = journal::begin_write(intent);
    if (ticket.refused) {
        PlacedText line = kResultAt;
        line.text = kRecordsRefusedResult;
        write_at(line, kResultAttr);
        delay_ms(kNotDoneShowMs);
        return;
    }
    const BlockWriteRun run = write_blocks(what);
    std::vector<std::uint8_t> back;
    const bool answered = read_blocks_back(blocks, run.written, back) < 0;
    const int still_set = answered ? count_differences(image, back, run.written) : 0;
    journal::end_write(ticket, {answered && still_set == 0 && !run.stopped ? journal::Outcome::Ok
                                : run.refused != 0 || !answered         ? journal::Outcome::Refused
                                                                        : journal::Outcome::Failed,
                                still_set, run.refused});
    if (run.stopped || deferred_signal() != 0) {
        const std::string held = answered ? written_report(what, run.written, back, "erased")
                                          : written_report(what, run.written, {}, "erased");
        set_signal_exit_note("interrupted: Init EEPROM: " + held + (run.stopped ? "; initialize again" : ""));
        return;
    }
    const std::string text = result_line(first, count, run.refused, answered, still_set);
    PlacedText line = kResultAt;
    line.text = text.c_str();
    write_at(line, kResultAttr);
    delay_ms(answered && still_set == 0 ? kDoneShowMs : kNotDoneShowMs);
}

}  // namespace

void init_eep() {
    draw_service_window(kInitWindow);
    const int key = read_service_key();
    if (presence_wait()) {
        if (key == service_keys::kYes) {
            init_blocks(0, kEepromBlocks);
        } else if (key >= '0' && key < '0' + kEepromBlocks) {
            init_blocks(key - '0', 1);
        }
    }
    clear_service_window(kInitWindow);
}
