#pragma once
// The message-level seam under the display's frames. A transport carries the presence
// check, the Set-VCP frame, the memory frames and the block read to the display: the
// line-level master clocks each bit out on the printer-port lines, an I2C adapter sends each
// frame as one message. The frames and their callers do not know which one is in use.
#include <cstdint>
#include <span>
#include <string>

#include "platform/hw/bus_problem.h"

// What a transport found wrong with the bus itself, beyond a display that does not answer,
// at its last presence check or transfer.
struct BusFault {
    enum Kind {
        kNone,
        kLineHeld,     // a line held low: nothing can answer (or everything seems to)
        kTimedOut,     // the adapter timed out, or did not finish within the time limit
        kAddressHeld,  // a kernel driver holds the display's address
        kGone,         // the adapter went away (unplugged, its driver unloaded)
    };
    Kind kind = kNone;
    BusProblem problem;  // what happened, and what to do
    bool any() const { return kind != kNone; }
    // The bus itself cannot be used any more, whatever the display does.
    bool unusable() const { return kind == kAddressHeld || kind == kGone; }
};

// What a bus is, as a listing names it, and whether the program sees its lines' levels
// (the printer-port lines are read bit by bit; an adapter shows none).
struct BusDescription {
    std::string device;  // "/dev/parport0", "/dev/i2c-3", "simulated port"
    bool lines_visible = false;
};

class BusTransport {
public:
    virtual ~BusTransport() = default;

    // Start and address, stop, 5 ms pause: 0 when the display acknowledged.
    virtual int presence_chk() = 0;
    // A whole Set-VCP frame and its 5 ms pause: 1 when the display took every byte.
    virtual int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) = 0;

    // A memory frame in parts. frame_begin opens it with the write address, frame_send adds
    // one byte, frame_checksum the last one; each returns the acknowledge level known so far
    // (a transport that sends the frame whole says 0 until the checksum, which sends it).
    // frame_stop ends the transfer, also one given up before its checksum.
    virtual int frame_begin() = 0;
    virtual int frame_send(std::uint8_t byte) = 0;
    virtual int frame_checksum(std::uint8_t checksum) = 0;
    virtual void frame_stop() = 0;

    // The block read at the read address: start, 128 bytes (the last one not acknowledged
    // by the master), stop. Bytes that did not come back read as a released line: 0xFF.
    // block_read_start returns 0 when the display acknowledged its read address (the read
    // message went through), else 1.
    virtual int block_read_start() = 0;
    virtual int block_read_byte(bool last) = 0;
    virtual void block_read_end() = 0;

    // What the last presence check or transfer found wrong with the bus; none by default.
    virtual BusFault fault() const { return {}; }
    // Something the transport could not tell and went on without ("" when none): said once
    // at the end of the run as a note.
    virtual std::string doubt() const { return {}; }

    // What the bus is; a bus of no kind by default.
    virtual BusDescription describe() const { return {"no bus", false}; }

    // DDC2B, the read a PC's graphics driver makes of the EDID at 7-bit 0x50: the segment
    // pointer written at 0x30 when segment is not 0, the offset written at 0x50, then
    // bytes.size() bytes read from there, each part after a repeated start. 0 when every
    // address and byte was acknowledged; otherwise 1 and bytes read as a released line (0xFF).
    // No device there by default.
    virtual int ddc_read(std::uint8_t segment, std::uint8_t offset, std::span<std::uint8_t> bytes);
};

// The transport in use, installed by the wiring. With none (nullptr) the bus is silent:
// nothing is acknowledged and every byte read is a released line's 0xFF.
void set_bus_transport(BusTransport* transport);
BusTransport& bus_transport();
BusTransport* installed_bus_transport();  // nullptr when none is

// The fault of the transport in use (none for a silent bus).
BusFault bus_fault();
std::string bus_doubt();
// A screen's result line for a transfer that did not go through: " " + the fault's brief
// form + " !" when the bus itself failed (an adapter gone, a driver on the address), else
// `otherwise`.
std::string bus_result_line(const std::string& otherwise);

// Why the bus is silent when it is known ("/dev/parport0 is held by another program"),
// for the notice of a presence wait that gets no answer. Empty: no known reason.
// brief: the same in the help strip's width, where the reason is longer.
void set_bus_silence_reason(std::string reason, std::string brief = "");
const std::string& bus_silence_reason();
std::string bus_silence_brief();  // "" when no reason is known

// Both back to the start of a run (tests).
void bus_transport_reset();
