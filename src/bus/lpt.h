#pragma once
// Printer-port line driver: SCL and SDA pulled low through the data register and read back,
// inverted, through the status register.
#include <cstdint>

extern std::int16_t wport;  // data register address
extern std::int16_t rport;  // status register address
extern std::int16_t wdata;  // shadow of the data register; only bits 0 (SCL) and 1 (SDA) change

// The wiring of the interface.
namespace lpt {
inline constexpr std::uint8_t kSclPull = 0x01;       // data bit 0, pin 2: 1 pulls SCL low
inline constexpr std::uint8_t kSdaPull = 0x02;       // data bit 1, pin 3: 1 pulls SDA low
inline constexpr std::uint8_t kStatusSclLow = 0x08;  // status bit 3, pin 15: 1 = SCL low
inline constexpr std::uint8_t kStatusNoPort = 0x10;  // status bit 4, pin 13: 1 = no port
inline constexpr std::uint8_t kStatusSdaLow = 0x40;  // status bit 6, pin 10: 1 = SDA low
// A line that does not follow is given up on after this many reads.
inline constexpr int kLineWaitReads = 1000;
}  // namespace lpt

inline constexpr const char* kNoPortMessage = "Sorry, LPT1 not installed!";

int port_chk();
int getSCL();
int getSDA();
void SCL_HI();
void SCL_LO();
void SDA_HI();
void SDA_LO();
int Delay();
