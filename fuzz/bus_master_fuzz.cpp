// An arbitrary "monitor" answers the program's bus side: every status read returns the
// next fuzzer byte. Whatever the lines do, every bus operation must return within its
// bounds, with results in range, the shadow byte back at 0 after a whole transfer, and
// only the two line bits ever written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bus/frames.h"
#include "bus/line/i2c.h"
#include "bus/presence.h"
#include "bus/line/lpt.h"
#include "platform/hw/port_registers.h"
#include "platform/os/clock.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

class FuzzPort final : public PortRegisters {
public:
    FuzzPort(const std::uint8_t* d, std::size_t n) : data_(d), size_(n) {}
    void write_data(std::uint8_t v) override {
        check((v & ~0x03) == 0);
        ++writes;
    }
    std::uint8_t read_status() override {
        ++reads;
        if (size_ == 0) return 0;
        return data_[pos_++ % size_];
    }
    void delay_unit() override {}
    long reads = 0;
    long writes = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};


// Line waits per operation: each SCL change waits at most 1000 reads; each SDA sample and
// each line read is one more.
constexpr long kWait = 1000;
constexpr long kSendReads = 9 * 2 * kWait + 1;
constexpr long kStartReads = kWait + kSendReads;
constexpr long kStopReads = 2 * kWait;
constexpr long kReceiveReads = 8 * (2 * kWait + 1);
constexpr long kMasterAckReads = 2 * kWait;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    SteppingClock clock;
    set_clock(&clock);
    FuzzPort port(data + 1, size - 1);
    set_port_backend(&port);
    wdata = 0;
    const std::uint8_t which = data[0];

    switch (which % 5) {
        case 0: {
            const int r = set_vcp(which, static_cast<std::uint8_t>(size));
            check(r == 0 || r == 1);
            check(port.reads <= kStartReads + 7 * kSendReads + kStopReads);
            break;
        }
        case 1: {
            long bound = kStartReads + kStopReads;
            int count = 0;
            block_read([&](int i, int b) {
                check(i == count++);
                check(b >= 0 && b <= 0xFF);
            });
            bound += kBlockReadSize * (kReceiveReads + kMasterAckReads);
            check(count == kBlockReadSize);
            check(port.reads <= bound);
            break;
        }
        case 2: {
            const int r = presence_chk();
            check(r == 0 || r == 1);
            check(port.reads <= kStartReads + kStopReads);
            break;
        }
        case 3: {
            const int a = IIC_START(kDisplayWrite);
            const int b = IIC_SEND(0xFFFF);
            IIC_STOP();
            check((a == 0 || a == 1) && (b == 0 || b == 1));
            break;
        }
        default: {
            IIC_START(kDisplayRead);
            SDA_HI();
            const int r = IIC_RECEIVE();
            IIC_MASTERACK(1);
            IIC_STOP();
            check(r >= 0 && r <= 0xFF);
            break;
        }
    }
    check(wdata == 0);
    set_port_backend(nullptr);
    set_clock(nullptr);
    return 0;
}
