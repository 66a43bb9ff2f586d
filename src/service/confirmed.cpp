// The five confirmed commands: one Set-VCP frame each, sent only after 'Y'.
#include <cstdint>

#include "bus/frames.h"
#include "journal/journal.h"
#include "shell/screen/bus_wait.h"
#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "service/service.h"
#include "service/service_window.h"
#include "shell/screen/textscreen.h"

namespace {

enum class Sending {
    Once,               // the result of set_vcp is not looked at
    UntilAcknowledged,  // again at once until every byte was acknowledged
};

// What follows the frame: a settling wait, a result line that stays for a second wait.
struct AfterFrame {
    unsigned settle_ms;
    PlacedText result;
    unsigned show_ms;
};

// How the records know the command: by its name; the EEPROM clear is written as an intent
// before its frame, since a cut during it can leave the EEPROM half cleared.
enum class Recorded { Service, EepromClear };

struct ConfirmedCommand {
    ServiceWindow window;
    std::uint8_t vcp;
    Sending sending;
    bool has_after;
    AfterFrame after;
    const char* name;
    Recorded recorded = Recorded::Service;
};

constexpr std::uint8_t kVcpValue = 0;

constexpr ConfirmedCommand kPresetStart{
    {{17, 11, 63, 20},
     {33, 11, "<< ADJUST START >>"},
     {20, 13, 60, 15},
     {22, 14, " Do you want to Start auto adjust ? "},
     {{{20, 17, "'Y' Key : You can start to adjust !!"}, {0, 0, nullptr}}},
     {16, 5, 63, 20}},
    0xE0, Sending::Once, false, {}, "preset start"};

constexpr ConfirmedCommand kPresetExit{
    {{17, 11, 63, 20},
     {33, 11, "<< ADJUST EXIT >>"},
     {20, 13, 60, 15},
     {22, 14, " Do you want to Quit auto adjust  ? "},
     {{{20, 17, "'Y' Key : will Quit auto adjust !!"}, {0, 0, nullptr}}},
     {16, 5, 63, 20}},
    0xE2, Sending::UntilAcknowledged, false, {}, "preset exit"};

constexpr ConfirmedCommand kDegauss{
    {{17, 10, 63, 20},
     {30, 10, "<< DEGAUSSING SERVICE >>"},
     {23, 12, 57, 14},
     {25, 13, " Do you want to DEGAUSS tube ?"},
     {{{18, 16, " 'Y' KEY: Your monotor will be degussed !!!"}, {0, 0, nullptr}}},
     {16, 8, 63, 20}},
    0x00, Sending::Once, true, {30, {24, 19, " Your Monitor was degaussed !"}, 500}, "degauss"};

constexpr ConfirmedCommand kElapsedTime{
    {{17, 10, 63, 20},
     {28, 10, "<< INIT CDT ELAPSED TIME >>"},
     {23, 12, 57, 14},
     {25, 13, "Do you want to initialize time?"},
     {{{18, 16, " 'Y' KEY: CDT elapsed time will be zero!!!"}, {0, 0, nullptr}}},
     {16, 8, 63, 20}},
    0xE9, Sending::Once, true, {30, {24, 19, " CDT elapsed time was initialized!"}, 500}, "elapsed-time reset"};

constexpr ConfirmedCommand kEepromClear{
    {{17, 10, 63, 20},
     {30, 10, "<< EEPROM ALL CLEAR >>"},
     {23, 12, 57, 14},
     {25, 13, " Do you want to clear EEPROM ?"},
     {{{21, 16, " 'Y' KEY:All EEPROM will be erased !!!"}, {0, 0, nullptr}}},
     {16, 8, 63, 20}},
    0xE4, Sending::UntilAcknowledged, true, {100, {24, 19, " All data in EEPROM are erased !!!!"}, 100},
    "ALL CLEAR", Recorded::EepromClear};

// Shown in place of the result line when the monitor did not take the frame.
constexpr const char* kNoAnswer = " The monitor did not answer !";

enum class Sent {
    Acknowledged,  // every byte of the frame was acknowledged
    Refused,       // sent once and some byte was not acknowledged
    GaveUp,        // the technician left a repetition with Esc
};

Sent send_frame(const ConfirmedCommand& cmd) {
    if (cmd.sending == Sending::Once) return set_vcp(cmd.vcp, kVcpValue) == 1 ? Sent::Acknowledged : Sent::Refused;
    while (set_vcp(cmd.vcp, kVcpValue) != 1) {
        if (take_waiting_key(keys::kEsc)) return Sent::GaveUp;
    }
    return Sent::Acknowledged;
}

// Sends the frame once the display answers, with the records of it: nothing when the wait
// was given up before any frame went out.
Sent send_recorded(const ConfirmedCommand& cmd) {
    if (!presence_wait()) return Sent::GaveUp;
    if (cmd.recorded == Recorded::EepromClear) {
        const journal::WriteTicket ticket = journal::begin_write({journal::WriteKind::EepromClear, cmd.name, "", {}, {}});
        const Sent sent = send_frame(cmd);
        journal::end_write(ticket, {sent == Sent::Acknowledged ? journal::Outcome::Ok : journal::Outcome::Refused, 0, 0});
        return sent;
    }
    const Sent sent = send_frame(cmd);
    journal::record_service({cmd.name, sent == Sent::Acknowledged ? journal::Outcome::Ok : journal::Outcome::Refused, {}});
    return sent;
}

void run_confirmed(const ConfirmedCommand& cmd) {
    draw_service_window(cmd.window);
    for (;;) {
        const int key = mkeycheck();
        if (key == service_keys::kYes) {
            const Sent sent = send_recorded(cmd);
            if (sent != Sent::GaveUp && cmd.has_after) {
                delay_ms(cmd.after.settle_ms);
                PlacedText line = cmd.after.result;
                // A refused frame changed nothing in the monitor: say so, never the success text.
                if (sent == Sent::Refused) line.text = kNoAnswer;
                write_at(line, service_colours::kResultAttr);
                delay_ms(cmd.after.show_ms);
            }
            break;
        }
        if (key == service_keys::kEsc || key == service_keys::kNo) break;
    }
    clear_service_window(cmd.window);
}

}  // namespace

void adj_start() { run_confirmed(kPresetStart); }
void adj_exit() { run_confirmed(kPresetExit); }
void degauss_adj() { run_confirmed(kDegauss); }
void InitElapsedTime() { run_confirmed(kElapsedTime); }
void eeprom_clr() { run_confirmed(kEepromClear); }
