#include "bus/memory_frame.h"

#include "bus/frames.h"
#include "bus/i2c.h"
#include "bus/transport.h"

int MemoryFrame::begin() {
    checksum_ = kDisplayWrite;
    return bus_transport().frame_begin();
}

int MemoryFrame::send(std::uint8_t byte) {
    checksum_ ^= byte;
    return bus_transport().frame_send(byte);
}

int MemoryFrame::send_checksum() { return bus_transport().frame_checksum(checksum_); }

void MemoryFrame::stop() { bus_transport().frame_stop(); }

int MemoryFrame::end() {
    const int level = send_checksum();
    stop();
    return level;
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
