#include "bus/memory_frame.h"

#include "bus/frames.h"
#include "bus/i2c.h"

int MemoryFrame::begin() {
    checksum_ = kDisplayWrite;
    return IIC_START(kDisplayWrite);
}

int MemoryFrame::send(std::uint8_t byte) {
    checksum_ ^= byte;
    return IIC_SEND(byte);
}

void MemoryFrame::end() {
    IIC_SEND(checksum_);
    IIC_STOP();
}

void open_memory_write(MemoryFrame& frame, std::uint8_t block, std::uint8_t address, int count) {
    frame.begin();
    frame.send(kFrameSource);
    frame.send(static_cast<std::uint8_t>(kLengthFlag | (kMemoryHeadPayload + count)));
    frame.send(kFrameOpcode);
    frame.send(kMemWriteCode);
    frame.send(block);
    frame.send(address);
}

void send_memory_read(std::uint8_t block, std::uint8_t address) {
    MemoryFrame frame;
    frame.begin();
    frame.send(kFrameSource);
    frame.send(static_cast<std::uint8_t>(kLengthFlag | kMemoryHeadPayload));
    frame.send(kFrameOpcode);
    frame.send(kMemReadCode);
    frame.send(block);
    frame.send(address);
    frame.end();
}
