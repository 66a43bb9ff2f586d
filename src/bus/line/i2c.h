#pragma once
// I2C bus conditions and byte transfers, the system as the only master.
#include <cstdint>

#include "bus/address.h"

int IIC_START(std::uint8_t SlaveAddr);  // start condition and address; acknowledge level
int IIC_SEND(int data);                 // low 8 bits; acknowledge level (0 = acknowledged)
int IIC_RECEIVE();
void IIC_MASTERACK(int last);
void IIC_STOP();

// The lines the last start found held low (both false: it found the bus idle). Kept past the
// stop, so a presence check that got no answer can say why.
struct HeldLines {
    bool scl = false;
    bool sda = false;
};
HeldLines held_at_last_start();

// Forgets a line found held low by the last start (tests; the next stop does it too).
void i2c_reset();
