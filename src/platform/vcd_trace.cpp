/*
 * Writes the levels of two bus lines to a waveform text file and wraps a port so that its traffic
 * feeds that file. TracedPort turns a status byte into two levels and a time, record drops levels
 * that have not changed, and change_at settles the timestamp. With no file open, record does
 * nothing, so a traced port works the same before open and after close.
 */
#include "platform/vcd_trace.h"

#include "platform/port_registers.h"
#include "platform/clock.h"

namespace {
constexpr char kSclId = '!';
constexpr char kSdaId = '"';
constexpr std::size_t kBufferBytes = 1 << 16;
}  // namespace

bool VcdTrace::open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "w"));
    if (!file_) return false;
    std::setvbuf(file_.get(), nullptr, _IOFBF, kBufferBytes);
    std::fprintf(file_.get(),
                 "$date iicadj bus trace $end\n"
                 "$version iicadj $end\n"
                 "$timescale 1 us $end\n"
                 "$scope module bus $end\n"
                 "$var wire 1 %c SCL $end\n"
                 "$var wire 1 %c SDA $end\n"
                 "$upscope $end\n"
                 "$enddefinitions $end\n"
                 "#0\n"
                 "$dumpvars\n1%c\n1%c\n$end\n",
                 kSclId, kSdaId, kSclId, kSdaId);
    // These must agree with the two 1 levels in the $dumpvars block, because record writes only
    // differences from them.
    scl_ = sda_ = true;
    last_t_ = 0;
    any_change_ = false;
    return true;
}

void VcdTrace::close() {
    if (!file_) return;
    // One more instant so that a viewer shows the last levels for a while.
    std::fprintf(file_.get(), "#%llu\n", static_cast<unsigned long long>(last_t_ + kIdleGapUs));
    file_.reset();
}

void VcdTrace::change_at(std::uint64_t t_us, char id, bool level) {
    // With a gap of 100, a first change at 40 is written at 100. If both lines change in one
    // sample at 250, SCL gets 250 and SDA 251, and a further change at 251 moves to 252.
    std::uint64_t t = t_us < kIdleGapUs ? kIdleGapUs : t_us;
    if (any_change_ && t <= last_t_) t = last_t_ + 1;
    any_change_ = true;
    last_t_ = t;
    std::fprintf(file_.get(), "#%llu\n%c%c\n", static_cast<unsigned long long>(t), level ? '1' : '0', id);
}

void VcdTrace::record(std::uint64_t t_us, bool scl, bool sda) {
    if (!file_) return;
    if (scl != scl_) {
        scl_ = scl;
        change_at(t_us, kSclId, scl);
    }
    if (sda != sda_) {
        sda_ = sda;
        change_at(t_us, kSdaId, sda);
    }
}

TracedPort::TracedPort(PortRegisters& inner, VcdTrace& trace)
    : inner_(inner), trace_(trace), start_us_(now_us()) {}

void TracedPort::note(std::uint8_t status) {
    // A set status bit means a low line, hence the comparison with zero.
    trace_.record(VcdTrace::kIdleGapUs + (now_us() - start_us_), (status & lpt::kStatusSclLow) == 0,
                  (status & lpt::kStatusSdaLow) == 0);
}

void TracedPort::write_data(std::uint8_t value) {
    inner_.write_data(value);
    note(inner_.read_status());
}

std::uint8_t TracedPort::read_status() {
    const std::uint8_t status = inner_.read_status();
    note(status);
    return status;
}
