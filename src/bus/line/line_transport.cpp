// The frames on the printer-port lines, bit by bit.
#include "bus/line/line_transport.h"

#include <array>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "bus/presence.h"
#include "bus/waits.h"
#include "bus/line/lpt.h"
#include "platform/hw/port_registers.h"
#include "platform/os/clock.h"

namespace {
constexpr int kSetVcpBytes = 8;
}  // namespace

int LineTransport::presence_chk() {
    const int level = IIC_START(kDisplayWrite);
    IIC_STOP();
    protocol_wait(ProtocolWait::Settle);
    return level;
}

// Clocks out all eight bytes even after a refusal and judges the frame by the count of
// acknowledges, so seven of eight still gives 0. With vcp 0x10 and value 0x32 all taken, the
// checksum is 0x6E ^ 0x50 ^ 0x84 ^ 0x03 ^ 0x10 ^ 0x00 ^ 0x32 = 0x9B.
int LineTransport::set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) {
    const std::array<std::uint8_t, kSetVcpBytes - 1> bytes{kDisplayWrite, kFrameSource, kSetVcpLength,
                                                           kFrameOpcode,  vcp,          kVcpHighByte,
                                                           vcp_val};
    int acks = 0;
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int level = i == 0 ? IIC_START(bytes[i]) : IIC_SEND(bytes[i]);
        // Only the bytes the display took go into the checksum it will compare.
        if (level == 0) {
            ++acks;
            checksum ^= bytes[i];
        }
    }
    if (IIC_SEND(checksum) == 0) ++acks;
    IIC_STOP();
    protocol_wait(ProtocolWait::Settle);
    return acks == kSetVcpBytes ? 1 : 0;
}

int LineTransport::frame_begin() { return IIC_START(kDisplayWrite); }
int LineTransport::frame_send(std::uint8_t byte) { return IIC_SEND(byte); }
int LineTransport::frame_checksum(std::uint8_t checksum) { return IIC_SEND(checksum); }
void LineTransport::frame_stop() { IIC_STOP(); }

// A refusal sends no stop here, so block_read_end must follow whatever the level.
int LineTransport::block_read_start() { return IIC_START(kDisplayRead); }

int LineTransport::block_read_byte(bool last) {
    // The display can only drive a released SDA; a pull left on it would read as 0 bits.
    SDA_HI();
    const int byte = IIC_RECEIVE();
    IIC_MASTERACK(last ? 1 : 0);
    return byte;
}

void LineTransport::block_read_end() { IIC_STOP(); }

// Reports what the last start found, not the lines as they are now, so a fault stays until another
// start. A display that is merely silent leaves both flags false and gives no fault.
BusFault LineTransport::fault() const {
    const HeldLines held = held_at_last_start();
    if (!held.scl && !held.sda) return {};
    const char* lines = held.scl && held.sda ? "SCL and SDA" : held.scl ? "SCL" : "SDA";
    return {BusFault::kLineHeld, {std::string(lines) + " held low", "check the cable and the monitor's power", ""}};
}

BusDescription LineTransport::describe() const {
    const PortRegisters* port = port_backend();
    return {port != nullptr ? port->device() : "no printer port", true};
}

// Each part after a repeated start, the way a graphics driver reads the EDID; the segment
// pointer only when it is not 0, since a port of one or two blocks has none to answer it.
int LineTransport::ddc_read(std::uint8_t segment, std::uint8_t offset, std::span<std::uint8_t> bytes) {
    bool refused = false;
    // The || skips the second byte once the address is refused, and the tests below skip the
    // remaining starts. The loop then only fills in 0xFF, and the one stop at the end closes the
    // transfer.
    if (segment != 0) refused = IIC_START(kSegmentWrite) != 0 || IIC_SEND(segment) != 0;
    if (!refused) refused = IIC_START(kDdcWrite) != 0 || IIC_SEND(offset) != 0;
    if (!refused) refused = IIC_START(kDdcRead) != 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (refused) {
            bytes[i] = 0xFF;
            continue;
        }
        SDA_HI();
        bytes[i] = static_cast<std::uint8_t>(IIC_RECEIVE());
        // Only the last byte goes unacknowledged, which tells the device to let go of SDA so that
        // the stop can be formed.
        IIC_MASTERACK(i + 1 == bytes.size() ? 1 : 0);
    }
    IIC_STOP();
    return refused ? 1 : 0;
}

LineTransport& line_transport() {
    static LineTransport line;
    return line;
}
