// Set-VCP frames and the 128-byte block read, through the transport in use.
#include "bus/frames.h"

#include "bus/transport.h"

int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) { return bus_transport().set_vcp(vcp, vcp_val); }

int block_read_start() { return bus_transport().block_read_start(); }
int block_read_byte(bool last) { return bus_transport().block_read_byte(last); }
void block_read_end() { bus_transport().block_read_end(); }
