// The EEPROM transfer loops: memory frames, their waits and the block read.
#include "eeprom/transfer.h"

#include <algorithm>

#include "journal/journal.h"
#include "platform/os/clock.h"
#include "platform/os/signals.h"
#include "bus/waits.h"

int read_eeprom(std::uint8_t block, std::uint8_t address, const ByteCallback& on_byte) {
    // A refused request or read is sent again, request and pause included, while tries remain.
    return send_with_tries([&] {
        // Refusals of the request and of the block read add up in one count, so either one makes
        // the try count as refused.
        int refused = send_memory_read(block, address);
        protocol_wait(ProtocolWait::ReadPause);
        // A repeated try starts its indexes from 0 again, so on_byte must accept an index it has
        // already seen.
        refused += block_read([&](int i, int byte) {
            if (on_byte) on_byte(i, static_cast<std::uint8_t>(byte));
        });
        return refused;
    });
}

int read_eeprom(std::uint8_t block, std::uint8_t address, std::span<std::uint8_t, kEepromReadSize> out,
                const ByteCallback& on_byte) {
    // Storing by index rather than appending lets a repeated try overwrite the bytes of the one
    // before.
    return read_eeprom(block, address, [&](int i, std::uint8_t b) {
        out[static_cast<std::size_t>(i)] = b;
        if (on_byte) on_byte(i, b);
    });
}

int write_eeprom(std::uint8_t block, std::uint8_t address, std::span<const std::uint8_t> bytes,
                 const ByteCallback& on_byte) {
    int refused = 0;
    // Only whole chunks go out; a shorter tail would not be sent. The EDID's 128 bytes make eight
    // frames, at = 0 to 112, the last at address 0x80 + 112 = 0xF0.
    for (std::size_t at = 0; at + kMemoryWriteChunk <= bytes.size(); at += kMemoryWriteChunk) {
        // Held outside send_with_tries, so it covers the repeats of this frame too, and is
        // released before the next frame.
        const SignalDeferral whole_frame;  // a signal waits for the frame and its settle wait
        refused += send_with_tries([&] {
            // Each try needs a frame of its own, because a repeat sends the header and all the
            // data bytes again.
            MemoryFrame frame;
            int frame_refused =
                open_memory_write(frame, block, static_cast<std::uint8_t>(address + at), kMemoryWriteChunk);
            for (std::size_t n = at; n < at + kMemoryWriteChunk; ++n) {
                frame_refused += frame.send(bytes[n]);
                if (on_byte) on_byte(static_cast<int>(n), bytes[n]);
            }
            frame_refused += frame.end();
            // The wait belongs to the try: a repeated frame, like the next one, starts only after
            // it.
            protocol_wait(ProtocolWait::WriteSettle);
            return frame_refused;
        });
    }
    return refused;
}

int write_and_verify_edid(const Edid& edid, Edid& back, const ByteCallback& on_written, const ByteCallback& on_read,
                          const std::string& source) {
    const EdidWriteCheck check = write_and_check_edid(edid, back, on_written, on_read, source);
    return check.not_started ? kWriteNotStarted : check.mismatches;
}

EdidWriteCheck write_and_check_edid(const Edid& edid, Edid& back, const ByteCallback& on_written,
                                    const ByteCallback& on_read, const std::string& source) {
    const SignalDeferral whole_edid;  // the eight frames are one unit: never half a new EDID
    const journal::WriteTicket ticket = journal::begin_write(
        {journal::WriteKind::EdidWrite, source, "", std::vector<std::uint8_t>(edid.begin(), edid.end()), {kEdidBlock}});
    EdidWriteCheck check;
    if (ticket.refused) {
        check.not_started = true;
        return check;
    }
    int refused = 0;
    for (std::size_t at = 0; at < edid.size(); at += kMemoryWriteChunk) {
        const int frame_refused = write_eeprom(
            kEdidBlock, static_cast<std::uint8_t>(kEdidOffset + at), std::span(edid).subspan(at, kMemoryWriteChunk),
            [&](int i, std::uint8_t b) {
                if (on_written) on_written(static_cast<int>(at) + i, b);
            });
        refused += frame_refused;
        check.refused_frames += frame_refused != 0;
    }
    const int read_refused = read_eeprom(kEdidBlock, kEdidOffset, back, on_read);
    check.read_back = read_refused == 0;
    refused += read_refused;
    for (std::size_t i = 0; i < edid.size(); ++i) check.mismatches += edid[i] != back[i];
    const journal::Outcome outcome = check.mismatches == 0 ? journal::Outcome::Ok
                                     : refused != 0        ? journal::Outcome::Refused
                                                           : journal::Outcome::Failed;
    journal::end_write(ticket, {outcome, check.mismatches, refused});
    return check;
}

bool EdidWriteCheck::write_protected(const Edid& edid, const Edid& back) const {
    if (mismatches == 0 || refused_frames != 0 || !read_back) return false;
    for (std::size_t at = 0; at < edid.size(); at += kMemoryWriteChunk)
        if (std::equal(edid.begin() + static_cast<std::ptrdiff_t>(at),
                       edid.begin() + static_cast<std::ptrdiff_t>(at + kMemoryWriteChunk),
                       back.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
    return true;
}
