// I2C bus conditions and byte transfers; every timing is a count of `Delay` units.
#include "bus/line/i2c.h"

#include <string>
#include <vector>

#include "bus/line/lpt.h"
#include "bus/transport.h"
#include "platform/os/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace {

constexpr unsigned kPresenceRetryMs = 50;  // between presence checks

void delays(int n) {
    for (int i = 0; i < n; ++i) Delay();
}

// The help strip of the help box, 1-based as the window operations count: row 23, columns 2-77.
constexpr int kStripLeft = 3, kStripRight = 78, kStripRow = 24;
constexpr std::uint8_t kNoticeAttr = 0x3E;  // yellow on cyan, as the help labels
constexpr std::uint64_t kNoticeAfterUs = 1'000'000;

// While a presence wait gets no answer, one line in the help strip says so; what it covered
// comes back when the wait ends, however it ends.
class SilentBusNotice {
public:
    SilentBusNotice() = default;
    SilentBusNotice(const SilentBusNotice&) = delete;
    SilentBusNotice& operator=(const SilentBusNotice&) = delete;
    ~SilentBusNotice() {
        if (shown_) copy_in(kStripLeft, kStripRow, kStripRight, kStripRow, saved_);
    }
    void show() {
        if (shown_) return;
        shown_ = true;
        saved_ = copy_out(kStripLeft, kStripRow, kStripRight, kStripRow);
        const std::string text = silent_bus_notice();
        for (int i = 0; i < static_cast<int>(kNoticeWidth); ++i) {
            const auto n = static_cast<std::size_t>(i);
            put_cell(kStripLeft - 1 + i, kStripRow - 1, n < text.size() ? static_cast<std::uint8_t>(text[n]) : ' ',
                     kNoticeAttr);
        }
    }

private:
    bool shown_ = false;
    std::vector<Cell> saved_;
};

// Set when a start found a line held low: nothing on the bus can answer until the next stop,
// so every byte of the transfer reads as not acknowledged and is not clocked out.
bool g_bus_held = false;

}  // namespace

void i2c_reset() { g_bus_held = false; }

int IIC_START(std::uint8_t SlaveAddr) {
    SDA_HI();
    SCL_HI();
    delays(15);
    // Both lines must read released before a start: a line held low (a shorted SDA, a device
    // hung mid-byte) would read as an acknowledge at every clock.
    g_bus_held = getSCL() == 0 || getSDA() == 0;
    if (g_bus_held) return 1;
    SDA_LO();  // SDA falls while SCL is high: the start condition
    delays(10);
    SCL_LO();
    delays(2);
    return IIC_SEND(SlaveAddr);
}

int IIC_SEND(int data) {
    if (g_bus_held) return 1;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        if ((data & mask) != 0)
            SDA_HI();
        else
            SDA_LO();
        delays(5);
        SCL_HI();
        delays(5);
        SCL_LO();
    }
    delays(10);
    SDA_HI();  // the receiver's turn
    delays(2);
    SCL_HI();
    const int level = getSDA();
    delays(5);
    SCL_LO();
    delays(1);
    return level;
}

int IIC_RECEIVE() {
    if (g_bus_held) return 0xFF;  // as from a bus nobody drives
    int result = 0;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        SCL_HI();
        delays(5);
        if (getSDA() != 0) result |= mask;
        SCL_LO();
        delays(5);
    }
    return result;
}

void IIC_MASTERACK(int last) {
    if (g_bus_held) return;
    if (last != 0)
        SDA_HI();  // no acknowledge: the read ends here
    else
        SDA_LO();
    delays(1);
    SCL_HI();
    delays(1);
    SCL_LO();
    delays(1);
    SDA_HI();
    delays(1);
}

void IIC_STOP() {
    g_bus_held = false;
    SCL_LO();
    SDA_LO();
    delays(10);
    SCL_HI();
    delays(5);
    SDA_HI();  // SDA rises while SCL is high: the stop condition
}

int presence_chk() { return bus_transport().presence_chk(); }

std::string silent_bus_notice() {
    const std::string& why = bus_silence_reason();
    const std::string tail = ". Esc gives up.";
    std::string text = why.empty() ? " No answer from the display: check its cable and power" + tail
                                   : " No answer: " + why + tail;
    if (text.size() > kNoticeWidth) text = " The display does not answer" + tail;
    return text;
}

bool presence_wait() {
    const std::uint64_t since = now_us();
    SilentBusNotice notice;
    while (presence_chk() != 0) {
        if (take_waiting_key(keys::kEsc)) return false;
        if (now_us() - since >= kNoticeAfterUs) notice.show();
        delay_ms(kPresenceRetryMs);
    }
    return true;
}
