#include "shell/screen/bus_wait.h"

#include <vector>

#include "bus/presence.h"
#include "bus/transport.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_colours.h"
#include "platform/pc/screen.h"
#include "shell/screen/main_frame.h"

namespace {

using main_frame::kHelpStripLeft;
using main_frame::kHelpStripRight;
using main_frame::kHelpStripRow;
constexpr std::uint8_t kNoticeAttr = pc::attr(pc::kYellow, pc::kCyan);  // as the help labels
constexpr std::uint64_t kNoticeAfterUs = 1'000'000;

// While a presence wait gets no answer, one line in the help strip says so; what it covered
// comes back when the wait ends, however it ends.
class SilentBusNotice {
public:
    SilentBusNotice() = default;
    SilentBusNotice(const SilentBusNotice&) = delete;
    SilentBusNotice& operator=(const SilentBusNotice&) = delete;
    ~SilentBusNotice() {
        if (shown_) copy_in(kHelpStripLeft + 1, kHelpStripRow + 1, kHelpStripRight + 1, kHelpStripRow + 1, saved_);
    }
    void show() {
        if (shown_) return;
        shown_ = true;
        saved_ = copy_out(kHelpStripLeft + 1, kHelpStripRow + 1, kHelpStripRight + 1, kHelpStripRow + 1);
        const std::string text = silent_bus_notice();
        for (std::size_t n = 0; n < main_frame::kHelpStripWidth; ++n)
            put_cell(kHelpStripLeft + static_cast<int>(n), kHelpStripRow,
                     n < text.size() ? static_cast<std::uint8_t>(text[n]) : ' ', kNoticeAttr);
    }

private:
    bool shown_ = false;
    std::vector<Cell> saved_;
};

}  // namespace

std::string silent_bus_notice() {
    // A bus that could not be had, else what the last presence check found wrong with it (a
    // held line, an adapter that timed out).
    const std::string why = !bus_silence_reason().empty() ? bus_silence_brief() : bus_fault().problem.short_text();
    const std::string tail = why.ends_with('?') ? " Esc gives up." : ". Esc gives up.";
    std::string text = why.empty() ? " No answer from the display: check its cable and power" + tail
                                   : " No answer: " + why + tail;
    if (text.size() > main_frame::kHelpStripWidth) text = " The display does not answer" + tail;
    return text;
}

bool presence_wait() {
    SilentBusNotice notice;
    const PresencePolicy policy{
        .deadline_us = std::nullopt,
        .cancelled = [] { return take_waiting_key(keys::kEsc); },
        .silence_after_us = kNoticeAfterUs,
        .on_silence = [&notice] { notice.show(); },
    };
    return wait_for_presence(policy) == Presence::Answered;
}
