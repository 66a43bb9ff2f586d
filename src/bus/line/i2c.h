#pragma once
// I2C bus conditions and byte transfers, the system as the only master.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t kDisplayWrite = 0x6E;
inline constexpr std::uint8_t kDisplayRead = 0x6F;

int IIC_START(std::uint8_t SlaveAddr);  // start condition and address; acknowledge level
int IIC_SEND(int data);                 // low 8 bits; acknowledge level (0 = acknowledged)
int IIC_RECEIVE();
void IIC_MASTERACK(int last);
void IIC_STOP();
int presence_chk();                     // 0: the display acknowledged its write address

// The presence wait: presence_chk until the display answers, 50 ms between tries.
// Returns true when the display answered, false when the technician pressed Esc.
// Other keys stay waiting for the screen. After a second without an answer the help strip
// says so (and why, when the bus is known to be silent) until the wait ends.
bool presence_wait();

// The notice's one line, the width of the help strip at most.
inline constexpr std::size_t kNoticeWidth = 76;
std::string silent_bus_notice();

// Forgets a line found held low by the last start (tests; the next stop does it too).
void i2c_reset();
