#pragma once
// Printer-port line driver: SCL and SDA pulled low through the data register and read back,
// inverted, through the status register.
#include <cstdint>

#include "platform/hw/port_registers.h"  // the wiring (lpt::)

extern std::int16_t wport;  // data register address
extern std::int16_t rport;  // status register address
extern std::int16_t wdata;  // shadow of the data register; only bits 0 (SCL) and 1 (SDA) change

inline constexpr const char* kNoPortMessage = "Sorry, LPT1 not installed!";

int port_chk();
// The wiring says whether the frames travel on the printer-port lines (the default) or over
// an I2C adapter, which needs no port: port_chk then says nothing of a missing one.
void set_port_lines_in_use(bool in_use);
void lpt_reset();  // no port found yet, both lines released in the shadow
int getSCL();
int getSDA();
void SCL_HI();
void SCL_LO();
void SDA_HI();
void SDA_LO();
int Delay();
