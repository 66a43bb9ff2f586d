// Self raster: one byte written into the EEPROM chooses the user's on-screen display (0x00)
// or full white (0xFF).
#include <array>
#include <cstdint>

#include "bus/waits.h"
#include "bus/frames.h"
#include "bus/address.h"
#include "shell/screen/bus_wait.h"
#include "bus/memory_frame.h"
#include "eeprom/transfer.h"
#include "platform/os/signals.h"
#include "journal/journal.h"
#include "platform/os/clock.h"
#include "service/service.h"
#include "service/service_window.h"
#include "shell/screen/dialogs.h"
#include "shell/screen/textscreen.h"

namespace {

constexpr ServiceWindow kSelfRasterWindow{
    {17, 11, 63, 20},
    {24, 11, "<< Changing Self Raster Mode >>"},
    {20, 13, 60, 15},
    {22, 14, " Do you want to change Self Raster ? "},
    {{{21, 17, "'Y' Key : will change to user's SelfOSD!!"},
      {21, 18, "'N' Key : will return to full white!!"}}},
    {16, 5, 63, 20}};

constexpr std::uint8_t kUserOsd = 0x00;
constexpr std::uint8_t kFullWhite = 0xFF;
constexpr std::uint8_t kSelfRasterAddress = 0x7A;
constexpr int kSelfRasterData = 1;

constexpr std::array<std::uint8_t, 7> kSelfRasterHead{
    kDisplayWrite, kFrameSource, kLengthFlag | (kMemoryHeadPayload + kSelfRasterData),
    kFrameOpcode,  kMemWriteCode, kEdidBlock, kSelfRasterAddress};

constexpr std::uint8_t xor_of(const std::array<std::uint8_t, 7>& bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}
// The seven fixed bytes fold to this; the checksum is it XOR the data byte.
constexpr std::uint8_t kSelfRasterHeadXor = 0x84;
static_assert(xor_of(kSelfRasterHead) == kSelfRasterHeadXor);

constexpr unsigned kErrorPauseMs = 1000;
constexpr std::int8_t kErrorX = 10, kErrorY = 15;
constexpr const char* kTransmissionError = " Data transmission ERROR! Please check your system!";
constexpr const char* kNotKept = " The EEPROM did not keep the mode! Write-protected?";

// Reads back the half of the block that holds the mode byte: true when it holds value.
bool mode_kept(std::uint8_t value) {
    std::array<std::uint8_t, kEepromReadSize> back{};
    if (read_eeprom(kEdidBlock, 0, back) != 0) return false;
    return back[kSelfRasterAddress] == value;
}

// Sends the nine bytes and stops sending at the first one not acknowledged; the caller
// ends the transfer. True when all were acknowledged.
bool send_self_raster(MemoryFrame& frame, std::uint8_t value) {
    if (frame.begin() != 0) return false;
    for (std::size_t i = 1; i < kSelfRasterHead.size(); ++i)
        if (frame.send(kSelfRasterHead[i]) != 0) return false;
    if (frame.send(value) != 0) return false;
    // The running checksum is the precomputed one: the head's XOR with the data byte.
    return frame.send_checksum() == 0;
}

}  // namespace

void self_ras() {
    draw_service_window(kSelfRasterWindow);
    std::uint8_t value = kUserOsd;
    bool chosen = false;
    while (!chosen) {
        const int key = mkeycheck();
        if (key == service_keys::kEsc) break;
        if (key == service_keys::kYes || key == service_keys::kNo) {
            value = key == service_keys::kYes ? kUserOsd : kFullWhite;
            chosen = true;
        }
    }
    if (chosen && presence_wait()) {
        const SignalDeferral unit;  // a terminating signal waits for the frame and its wait
        MemoryFrame frame;
        const bool sent = send_self_raster(frame, value);
        bool kept = sent;
        if (sent) {
            frame.stop();
            protocol_wait(ProtocolWait::ServiceSettle);
            // An acknowledged frame is no proof: a write-protected EEPROM takes it and keeps nothing.
            if (deferred_signal() == 0 && !mode_kept(value)) {
                kept = false;
                message(kErrorX, kErrorY, kNotKept);
            }
        } else {
            message(kErrorX, kErrorY, kTransmissionError);
            frame.stop();
            delay_ms(kErrorPauseMs);
        }
        journal::record_service({"self raster",
                                 kept ? journal::Outcome::Ok : sent ? journal::Outcome::Failed : journal::Outcome::Refused,
                                 value});
    }
    clear_service_window(kSelfRasterWindow);
}
