// The five confirmed commands: one Set-VCP frame each, sent only after 'Y'.
#include <cstdint>

#include <array>
#include <string>

#include "bus/frames.h"
#include "bus/transport.h"
#include "bus/waits.h"
#include "bus/memory_frame.h"
#include "eeprom/erase_check.h"
#include "platform/os/clock.h"
#include "platform/os/signals.h"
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
    ProtocolWait settle;
    PlacedText result;
    ProtocolWait show;
};

enum class Effect {
    OnTheMonitor,  // nothing of it can be read back
    ErasesEeprom,  // every EEPROM byte 0xFF: read back and counted
};

// How the records know the command: by its name; the EEPROM clear is written as an intent
// before its frame, since a cut during it can leave the EEPROM half cleared.
enum class Recorded { Service, EepromClear };

struct ConfirmedCommand {
    ServiceWindow window;
    std::uint8_t vcp;
    Sending sending;
    bool has_after;
    AfterFrame after;  // without has_after only the place of a refusal line
    const char* name;  // as the records name it
    Effect effect = Effect::OnTheMonitor;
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
    0xE0, Sending::Once, false, {ProtocolWait::Settle, {24, 19, nullptr}, ProtocolWait::Settle}, "preset start"};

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
    0x00, Sending::Once, true, {ProtocolWait::ValueFrame, {24, 19, " Your Monitor was degaussed !"}, ProtocolWait::ResultShow}, "degauss"};

constexpr ConfirmedCommand kElapsedTime{
    {{17, 10, 63, 20},
     {28, 10, "<< INIT CDT ELAPSED TIME >>"},
     {23, 12, 57, 14},
     {25, 13, "Do you want to initialize time?"},
     {{{18, 16, " 'Y' KEY: CDT elapsed time will be zero!!!"}, {0, 0, nullptr}}},
     {16, 8, 63, 20}},
    0xE9, Sending::Once, true, {ProtocolWait::ValueFrame, {24, 19, " CDT elapsed time was initialized!"}, ProtocolWait::ResultShow}, "elapsed-time reset"};

constexpr ConfirmedCommand kEepromClear{
    {{17, 10, 63, 20},
     {30, 10, "<< EEPROM ALL CLEAR >>"},
     {23, 12, 57, 14},
     {25, 13, " Do you want to clear EEPROM ?"},
     {{{21, 16, " 'Y' KEY:All EEPROM will be erased !!!"}, {0, 0, nullptr}}},
     {16, 8, 63, 20}},
    0xE4, Sending::UntilAcknowledged, true, {ProtocolWait::ServiceSettle, {24, 19, " All data in EEPROM are erased !!!!"}, ProtocolWait::ServiceSettle},
    "ALL CLEAR", Effect::ErasesEeprom, Recorded::EepromClear};

// Shown in place of the result line when the monitor did not take the frame: it answered
// the presence check just before, so a byte of the frame was refused, unless the bus itself
// failed, which is named instead.
constexpr const char* kRefused = " The monitor refused the command !";
constexpr const char* kRecordsRefused = " Records not writable: nothing sent !";
// A line that says the command did not happen stays this long, whatever the result's wait.
constexpr unsigned kRefusalShowMs = 1000;

enum class Sent {
    Acknowledged,  // every byte of the frame was acknowledged
    Refused,       // sent once and some byte was not acknowledged
    GaveUp,        // the technician left a repetition with Esc
};

// Called inside a SignalDeferral: a terminating signal ends a repetition like Esc.
Sent send_frame(const ConfirmedCommand& cmd) {
    if (cmd.sending == Sending::Once) return set_vcp(cmd.vcp, kVcpValue) == 1 ? Sent::Acknowledged : Sent::Refused;
    while (set_vcp(cmd.vcp, kVcpValue) != 1) {
        if (deferred_signal() != 0 || take_waiting_key(keys::kEsc)) return Sent::GaveUp;
    }
    return Sent::Acknowledged;
}

// An EEPROM that erases more slowly than the clear's wait is read again for this long before
// it counts as not erased.
constexpr std::uint64_t kEraseGraceUs = 1'000'000;

// What the EEPROM holds after a clear, read back: the command's own line when every byte is
// 0xFF, else how many are not.
EraseCheck check_erased() {
    static const std::array<std::uint8_t, kEepromBlocks> all{eeprom_block(0), eeprom_block(1), eeprom_block(2),
                                                             eeprom_block(3)};
    const std::uint64_t until = now_us() + kEraseGraceUs;
    EraseCheck check = read_back_erased(all);
    while (check.answered && !check.erased() && deferred_signal() == 0 && now_us() < until) {
        protocol_wait(ProtocolWait::ServiceSettle);
        check = read_back_erased(all);
    }
    return check;
}

// Returns false when the read-back of a clear found bytes still set.
bool show_after(const ConfirmedCommand& cmd, Sent sent) {
    protocol_wait(cmd.after.settle);
    PlacedText line = cmd.after.result;
    unsigned show_ms = protocol_wait_ms(cmd.after.show);
    std::string shown;
    bool took = true;
    // A refused frame changed nothing in the monitor: say so, never the success text.
    if (sent == Sent::Refused) {
        shown = bus_result_line(kRefused);
        line.text = shown.c_str();
    }
    if (sent == Sent::Acknowledged && cmd.effect == Effect::ErasesEeprom) {
        const EraseCheck check = check_erased();
        if (deferred_signal() != 0) set_signal_exit_note("interrupted: EEPROM ALL CLEAR: " + check.note());
        if (!check.erased()) {
            took = false;
            shown = check.line();
            line.text = shown.c_str();
            show_ms = kRefusalShowMs;
        }
    }
    write_at(line, service_colours::kResultAttr);
    delay_ms(show_ms);
    return took;
}

// A command without a result line says a refusal all the same.
void show_refusal(const ConfirmedCommand& cmd) {
    PlacedText line = cmd.after.result;
    const std::string shown = bus_result_line(kRefused);
    line.text = shown.c_str();
    write_at(line, service_colours::kResultAttr);
    delay_ms(kRefusalShowMs);
}

// A clear whose intent could not be recorded is not sent.
void show_records_refused(const ConfirmedCommand& cmd) {
    PlacedText line = cmd.after.result;
    line.text = kRecordsRefused;
    write_at(line, service_colours::kResultAttr);
    delay_ms(kRefusalShowMs);
}

void run_confirmed(const ConfirmedCommand& cmd) {
    draw_service_window(cmd.window);
    for (;;) {
        const int key = mkeycheck();
        if (key == service_keys::kYes) {
            if (!presence_wait()) break;
            // A terminating signal waits for the frame and what it did to the EEPROM.
            const SignalDeferral unit;
            // ALL CLEAR is recorded as an intent before its frame, since a cut during it can
            // leave the EEPROM half cleared, and its outcome after the read-back.
            const bool clears = cmd.recorded == Recorded::EepromClear;
            const journal::WriteTicket ticket =
                clears ? journal::begin_write({journal::WriteKind::EepromClear, cmd.name, "", {}, {}}) : journal::WriteTicket{};
            if (ticket.refused) {
                show_records_refused(cmd);
                break;
            }
            const Sent sent = send_frame(cmd);
            bool took = sent == Sent::Acknowledged;
            if (sent != Sent::GaveUp && cmd.has_after) took = show_after(cmd, sent) && took;
            if (sent == Sent::Refused && !cmd.has_after) show_refusal(cmd);
            const journal::Outcome outcome = took                         ? journal::Outcome::Ok
                                             : sent == Sent::Acknowledged ? journal::Outcome::Failed
                                                                          : journal::Outcome::Refused;
            if (clears)
                journal::end_write(ticket, {outcome, 0, 0});
            else
                journal::record_service({cmd.name, outcome, {}});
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
