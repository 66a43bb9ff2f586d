/*
 * Holds the transport that the frames travel through and stands in a silent bus when none is
 * installed, so users of bus_transport() need no null test. Faults and doubts are asked of
 * whichever one is in use. The reason for a silence is kept apart from the transport, and
 * installing one does not clear it.
 */
#include "bus/transport.h"

#include <algorithm>
#include <utility>

int BusTransport::ddc_read(std::uint8_t, std::uint8_t, std::span<std::uint8_t> bytes) {
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xFF});
    return 1;
}

namespace {

// The bus with nothing on it: what the frames meet when no transport is installed.
class SilentTransport final : public BusTransport {
public:
    static constexpr int kNoAck = 1;
    static constexpr int kReleasedLine = 0xFF;
    int presence_chk() override { return kNoAck; }
    // 0 means failure here, the reverse of the acknowledge levels around it.
    int set_vcp(std::uint8_t, std::uint8_t) override { return 0; }
    int frame_begin() override { return kNoAck; }
    int frame_send(std::uint8_t) override { return kNoAck; }
    int frame_checksum(std::uint8_t) override { return kNoAck; }
    void frame_stop() override {}
    int block_read_start() override { return kNoAck; }
    int block_read_byte(bool) override { return kReleasedLine; }
    void block_read_end() override {}
};

SilentTransport g_silent;
// Not owned: an installed transport must outlive its use here or be replaced first.
BusTransport* g_transport = nullptr;
std::string g_silence_reason;
std::string g_silence_brief;
}  // namespace

void set_bus_transport(BusTransport* transport) { g_transport = transport; }
BusTransport& bus_transport() { return g_transport != nullptr ? *g_transport : g_silent; }
BusTransport* installed_bus_transport() { return g_transport; }
BusFault bus_fault() { return bus_transport().fault(); }
std::string bus_doubt() { return bus_transport().doubt(); }

std::string bus_result_line(const std::string& otherwise) {
    const BusFault fault = bus_fault();
    return fault.any() ? " " + fault.problem.brief_text() + " !" : otherwise;
}

// Replaces both texts together, so a reason given without a brief also drops the earlier brief.
void set_bus_silence_reason(std::string reason, std::string brief) {
    g_silence_reason = std::move(reason);
    g_silence_brief = std::move(brief);
}
const std::string& bus_silence_reason() { return g_silence_reason; }
std::string bus_silence_brief() {
    // The middle field, what to do about the problem, stays empty: only the reason and its brief
    // are known.
    return BusProblem{g_silence_reason, "", g_silence_brief}.short_text();
}

void bus_transport_reset() {
    g_transport = nullptr;
    g_silence_reason.clear();
    g_silence_brief.clear();
}
