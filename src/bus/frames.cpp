// Set-VCP frames and the 128-byte block read, through the transport in use.
#include "bus/frames.h"

#include "bus/transport.h"
#include "bus/waits.h"

int set_vcp(std::uint8_t vcp, std::uint8_t vcp_val) {
    const int refused = send_with_tries([&] { return bus_transport().set_vcp(vcp, vcp_val) == 1 ? 0 : 1; });
    return refused == 0 ? 1 : 0;
}

int block_read_start() { return bus_transport().block_read_start(); }
int block_read_byte(bool last) { return bus_transport().block_read_byte(last); }
void block_read_end() { bus_transport().block_read_end(); }
