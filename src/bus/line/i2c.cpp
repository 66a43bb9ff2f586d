// I2C bus conditions and byte transfers; every timing is a count of `Delay` units.
#include "bus/line/i2c.h"

#include "bus/line/lpt.h"

namespace {

void delays(int n) {
    for (int i = 0; i < n; ++i) Delay();
}

// Set when a start found a line held low: nothing on the bus can answer until the next stop,
// so every byte of the transfer reads as not acknowledged and is not clocked out.
bool g_bus_held = false;
HeldLines g_held_at_start;

}  // namespace

void i2c_reset() {
    g_bus_held = false;
    g_held_at_start = {};
}

HeldLines held_at_last_start() { return g_held_at_start; }

int IIC_START(std::uint8_t SlaveAddr) {
    SDA_HI();
    SCL_HI();
    delays(15);
    // Both lines must read released before a start: a line held low (a shorted SDA, a device
    // hung mid-byte) would read as an acknowledge at every clock.
    g_held_at_start = {.scl = getSCL() == 0, .sda = getSDA() == 0};
    g_bus_held = g_held_at_start.scl || g_held_at_start.sda;
    if (g_bus_held) return 1;
    SDA_LO();  // SDA falls while SCL is high: the start condition
    delays(10);
    SCL_LO();
    delays(2);
    return IIC_SEND(SlaveAddr);
}

int IIC_SEND(int data) {
    if (g_bus_held) return 1;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        if ((data & mask) != 0)
            SDA_HI();
        else
            SDA_LO();
        delays(5);
        SCL_HI();
        delays(5);
        SCL_LO();
    }
    delays(10);
    SDA_HI();  // the receiver's turn
    delays(2);
    SCL_HI();
    const int level = getSDA();
    delays(5);
    SCL_LO();
    delays(1);
    return level;
}

int IIC_RECEIVE() {
    if (g_bus_held) return 0xFF;  // as from a bus nobody drives
    int result = 0;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        SCL_HI();
        delays(5);
        if (getSDA() != 0) result |= mask;
        SCL_LO();
        delays(5);
    }
    return result;
}

void IIC_MASTERACK(int last) {
    if (g_bus_held) return;
    if (last != 0)
        SDA_HI();  // no acknowledge: the read ends here
    else
        SDA_LO();
    delays(1);
    SCL_HI();
    delays(1);
    SCL_LO();
    delays(1);
    SDA_HI();
    delays(1);
}

void IIC_STOP() {
    g_bus_held = false;
    SCL_LO();
    SDA_LO();
    delays(10);
    SCL_HI();
    delays(5);
    SDA_HI();  // SDA rises while SCL is high: the stop condition
}
