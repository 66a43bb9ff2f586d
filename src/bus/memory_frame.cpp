/*
 * Builds memory frames byte by byte on the transport in use, with a running XOR as the only state
 * between calls. begin must come first because it resets that XOR to the write address; the sends
 * follow, then end, or stop alone for an abandoned frame. Refusals are added up and do not cut a
 * frame short.
 */
#include "bus/memory_frame.h"

#include "bus/frames.h"
#include "bus/address.h"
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

int open_memory_write(MemoryFrame& frame, std::uint8_t block, std::uint8_t address, int count) {
    int refused = frame.begin();
    refused += frame.send(kFrameSource);
    // For 16 data bytes, 4 + 16 is 0x14, and the flag makes it 0x94. A count above 123 would spill
    // into the flag bit.
    refused += frame.send(static_cast<std::uint8_t>(kLengthFlag | (kMemoryHeadPayload + count)));
    refused += frame.send(kFrameOpcode);
    refused += frame.send(kMemWriteCode);
    refused += frame.send(block);
    refused += frame.send(address);
    return refused;
}

int send_memory_read(std::uint8_t block, std::uint8_t address) {
    MemoryFrame frame;
    int refused = frame.begin();
    refused += frame.send(kFrameSource);
    refused += frame.send(static_cast<std::uint8_t>(kLengthFlag | kMemoryHeadPayload));
    refused += frame.send(kFrameOpcode);
    refused += frame.send(kMemReadCode);
    refused += frame.send(block);
    refused += frame.send(address);
    refused += frame.end();
    return refused;
}
