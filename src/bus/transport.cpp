#include "bus/transport.h"

#include <utility>

#include "bus/line/line_transport.h"

namespace {
LineTransport g_line;
BusTransport* g_transport = nullptr;
std::string g_silence_reason;
}  // namespace

void set_bus_transport(BusTransport* transport) { g_transport = transport; }
BusTransport& bus_transport() { return g_transport != nullptr ? *g_transport : g_line; }
bool bus_on_port_lines() { return g_transport == nullptr; }

void set_bus_silence_reason(std::string reason) { g_silence_reason = std::move(reason); }
const std::string& bus_silence_reason() { return g_silence_reason; }

void bus_transport_reset() {
    g_transport = nullptr;
    g_silence_reason.clear();
}
