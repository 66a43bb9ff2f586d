/*
 * Stands in for the bus without any I/O: lines read high, byte transfers return 1 and reads give
 * 0xFF, yet the presence calls report a display, so callers waiting for one go straight on.
 */
#include "bus/frames.h"
#include "bus/i2c.h"
#include "bus/lpt.h"
#include "bus/port.h"
std::int16_t wport = 0, rport = 0, wdata = 0;
namespace { PortRegisters* g_port = nullptr; }
// The pointer is only stored for port_backend; the line functions here ignore it.
void set_port_backend(PortRegisters* p) { g_port = p; }
PortRegisters* port_backend() { return g_port; }
int port_chk() { return 1; }
int getSCL() { return 1; }
int getSDA() { return 1; }
void SCL_HI() {}
void SCL_LO() {}
void SDA_HI() {}
void SDA_LO() {}
int Delay() { return 1; }
int IIC_START(std::uint8_t) { return 1; }
int IIC_SEND(int) { return 1; }
int IIC_RECEIVE() { return 0xFF; }
void IIC_MASTERACK(int) {}
void IIC_STOP() {}
int presence_chk() { return 0; }
bool presence_wait() { return true; }
int set_vcp(std::uint8_t, std::uint8_t) { return 0; }
void block_read_start() {}
int block_read_byte(bool) { return 0xFF; }
void block_read_end() {}
