// EEPROM initialisation: one block or all four filled with 0xFF, sixteen bytes a frame.
#include <cstdint>

#include "bus/waits.h"
#include "shell/screen/bus_wait.h"
#include "bus/memory_frame.h"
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

void init_block(int n) {
    const std::uint8_t block = eeprom_block(n);
    for (int address = 0; address < kEepromBlockSize; address += kMemoryWriteChunk) {
        send_with_tries([&] {
            MemoryFrame frame;
            int refused = open_memory_write(frame, block, static_cast<std::uint8_t>(address), kMemoryWriteChunk);
            for (int i = 0; i < kMemoryWriteChunk; ++i) refused += frame.send(kErased);
            refused += frame.end();
            protocol_wait(ProtocolWait::WriteSettle);
            return refused;
        });
    }
}

}  // namespace

void init_eep() {
    draw_service_window(kInitWindow);
    const int key = read_service_key();
    if (presence_wait()) {
        if (key == service_keys::kYes) {
            for (int n = 0; n < kEepromBlocks; ++n) init_block(n);
        } else if (key >= '0' && key < '0' + kEepromBlocks) {
            init_block(key - '0');
        }
    }
    clear_service_window(kInitWindow);
}
