// EEPROM initialisation: one block or all four filled with 0xFF, sixteen bytes a frame.
#include <cstdint>

#include "shell/screen/bus_wait.h"
#include "bus/memory_frame.h"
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

constexpr std::uint8_t kErased = 0xFF;
constexpr unsigned kWriteSettleMs = 50;

// Returns how many bytes of the frames the display did not acknowledge.
int init_block(int n) {
    const std::uint8_t block = eeprom_block(n);
    int refused = 0;
    for (int address = 0; address < kEepromBlockSize; address += kMemoryWriteChunk) {
        MemoryFrame frame;
        refused += open_memory_write(frame, block, static_cast<std::uint8_t>(address), kMemoryWriteChunk);
        for (int i = 0; i < kMemoryWriteChunk; ++i) refused += frame.send(kErased);
        refused += frame.end();
        delay_ms(kWriteSettleMs);
    }
    return refused;
}

// The blocks first to last, with their intent recorded before the first frame.
void init_blocks(int first, int last) {
    journal::WriteIntent intent{journal::WriteKind::EepromInit, "Init EEPROM", "", {}, {}};
    for (int n = first; n <= last; ++n) intent.blocks.push_back(eeprom_block(n));
    const journal::WriteTicket ticket = journal::begin_write(intent);
    int refused = 0;
    for (int n = first; n <= last; ++n) refused += init_block(n);
    journal::end_write(ticket, {refused == 0 ? journal::Outcome::Ok : journal::Outcome::Refused, 0, refused});
}

}  // namespace

void init_eep() {
    draw_service_window(kInitWindow);
    const int key = read_service_key();
    if (presence_wait()) {
        if (key == service_keys::kYes) {
            init_blocks(0, kEepromBlocks - 1);
        } else if (key >= '0' && key < '0' + kEepromBlocks) {
            init_blocks(key - '0', key - '0');
        }
    }
    clear_service_window(kInitWindow);
}
