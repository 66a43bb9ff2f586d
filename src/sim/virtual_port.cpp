#include "sim/virtual_port.h"

#include "platform/hw/port_registers.h"
#include "platform/os/clock.h"
#include "platform/hw/vcd_trace.h"

namespace {
// The monitor reacts to a line change by changing its own pulls, which may change a line
// again; that settles within a few rounds (it only moves SDA while SCL is low).
constexpr int kSettleRounds = 8;
}  // namespace

VirtualPort::VirtualPort(SimMonitor& monitor) : monitor_(monitor) { settle(); }

void VirtualPort::attach_trace(VcdTrace* trace) {
    trace_ = trace;
    waited_start_us_ = waited_us();
    units_start_ = delay_units_;
}

std::uint64_t VirtualPort::trace_time_us() const {
    return VcdTrace::kIdleGapUs + (waited_us() - waited_start_us_) + (delay_units_ - units_start_) * kDelayUs;
}

void VirtualPort::write_data(std::uint8_t value) {
    ++writes_;
    data_ = value;
    settle();
}

std::uint8_t VirtualPort::read_status() {
    ++reads_;
    std::uint8_t status = kIdleStatus;
    if (!scl_) status |= lpt::kStatusSclLow;
    if (!sda_) status |= lpt::kStatusSdaLow;
    if (monitor_.status_read()) settle();  // the monitor lets go of a stretched clock
    return status;
}

void VirtualPort::settle() {
    for (int round = 0; round < kSettleRounds; ++round) {
        const bool scl = (data_ & lpt::kSclPull) == 0 && !monitor_.holds_scl();
        const bool sda = (data_ & lpt::kSdaPull) == 0 && !monitor_.pulls_sda() && !monitor_.faults().sda_stuck_low;
        if (round > 0 && scl == scl_ && sda == sda_) return;
        if (trace_ != nullptr) trace_->record(trace_time_us(), scl, sda);
        scl_ = scl;
        sda_ = sda;
        monitor_.observe(scl, sda);
    }
}
