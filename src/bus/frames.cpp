// Set-VCP frames and the 128-byte block read.
#include "bus/frames.h"

#include <array>

#include "bus/i2c.h"
#include "bus/lpt.h"
#include "platform/clock.h"

namespace {
constexpr unsigned kFrameSettleMs = 5;
constexpr std::uint8_t kSetVcpLength = 0x84;  // bit 7 and four payload bytes
constexpr std::uint8_t kVcpHighByte = 0x00;
constexpr int kSetVcpBytes = 8;
}  // namespace

int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) {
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
    delay_ms(kFrameSettleMs);
    return acks == kSetVcpBytes ? 1 : 0;
}

void block_read_start() { IIC_START(kDisplayRead); }

int block_read_byte(bool last) {
    SDA_HI();
    const int byte = IIC_RECEIVE();
    IIC_MASTERACK(last ? 1 : 0);
    return byte;
}

void block_read_end() { IIC_STOP(); }
