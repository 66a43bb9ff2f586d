/*
 * Holds the port backend in use, null until one is set.
 */
#include "platform/hw/port_registers.h"

namespace {
PortRegisters* g_port = nullptr;
}

void set_port_backend(PortRegisters* port) { g_port = port; }
PortRegisters* port_backend() { return g_port; }
