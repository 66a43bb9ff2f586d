/*
 * Connects the line-level bus code to a simulated monitor through a virtual port, and checks
 * recorded traces with an outside decoder. SimBus owns the monitor, the port and the trace, and
 * installs the port and transport globally; reset() swaps monitor and port but keeps an open trace
 * going. decode_i2c_trace() turns the text output of sigrok-cli into transfers, independently of
 * the simulator's own log.
 */
#include "support/sim_bus.h"

#include "bus/line/line_transport.h"
#include "bus/transport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "bus/line/i2c.h"
#include "platform/hw/port_registers.h"

SimBus::SimBus(SimFaults faults) {
    reset(std::move(faults));
    set_bus_transport(&line_transport());  // the line-level master on the virtual port's lines
}

SimBus::~SimBus() {
    // Transport and port are removed only if they are still the ones installed here; a later
    // replacement stays in place.
    if (installed_bus_transport() == &line_transport()) set_bus_transport(nullptr);
    if (port_backend() == port_.get()) set_port_backend(nullptr);
    trace_.close();
}

void SimBus::reset(SimFaults faults) {
    // The old port is uninstalled and destroyed before its monitor, to which it was bound.
    // References obtained earlier from frames(), port() or monitor() end here.
    if (port_ && port_backend() == port_.get()) set_port_backend(nullptr);
    port_.reset();
    monitor_ = std::make_unique<SimMonitor>(std::move(faults));
    port_ = std::make_unique<VirtualPort>(*monitor_);
    if (trace_.is_open()) port_->attach_trace(&trace_);
    set_port_backend(port_.get());
}

Bytes SimBus::frame_bytes(std::size_t i) const {
    return i < frames().size() ? frames()[i].bytes : Bytes{};
}

std::vector<Bytes> SimBus::accepted_frames() const {
    std::vector<Bytes> out;
    for (const SimFrame& f : frames())
        if (f.accepted) out.push_back(f.bytes);
    return out;
}

void SimBus::set_eeprom(std::uint8_t block_byte, std::uint8_t offset, const Bytes& bytes) {
    // The 8-bit offset wraps within the block: three bytes from 0xFE land at 0xFE, 0xFF and 0x00.
    std::uint8_t off = offset;
    for (std::uint8_t b : bytes) set_eeprom(block_byte, off++, b);
}

Bytes SimBus::eeprom_bytes(std::uint8_t block_byte, std::uint8_t offset, int count) const {
    Bytes out;
    std::uint8_t off = offset;
    for (int i = 0; i < count; ++i) out.push_back(eeprom(block_byte, off++));
    return out;
}

bool SimBus::start_trace(const std::string& path) {
    if (!trace_.open(path)) return false;
    port_->attach_trace(&trace_);
    return true;
}

void SimBus::stop_trace() {
    // Detached before closing, so the port no longer holds a trace that is shut.
    port_->attach_trace(nullptr);
    trace_.close();
}

void SimBusTest::SetUp() {
    // The base fixture sets up first and tears down last, so the simulator lives entirely inside
    // it.
    SystemTest::SetUp();
    sim_ = std::make_unique<SimBus>();
}

void SimBusTest::TearDown() {
    sim_.reset();
    SystemTest::TearDown();
}

bool sigrok_available() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

DecodedBus decode_i2c_trace(const std::string& vcd_path) {
    DecodedBus out;
    if (!sigrok_available()) {
        out.error = "sigrok-cli is not installed";
        return out;
    }
    // Error output is merged into the pipe, so a failure can be reported with the decoder's own
    // words.
    const std::string cmd = "sigrok-cli -I vcd -i '" + vcd_path + "' -P i2c:scl=SCL:sda=SDA -A i2c=addr-data --protocol-decoder-samplenum 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
        out.error = "cannot run sigrok-cli";
        return out;
    }
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int status = ::pclose(p);
    if (status != 0) {
        out.error = "sigrok-cli failed: " + text;
        return out;
    }
    // Lines look like "115-115 i2c-1: Address write: 37", "120-130 i2c-1: ACK": the samples
    // (microseconds of trace time) first.
    std::istringstream lines(text);
    std::string line;
    DecodedBus::Transfer* cur = nullptr;
    // Tells whether the next ACK or NACK answers the address or a data byte. "Address write: 37",
    // "ACK", "Data write: 50", "NACK" gives address_ack true, bytes {0x50} and acks {false}.
    bool after_address = false;
    while (std::getline(lines, line)) {
        auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string what = line.substr(colon + 2);
        // Parsing stops at the first non-digit, so "115-115" yields 115, the first sample.
        const std::uint64_t sample = std::strtoull(line.c_str(), nullptr, 10);
        auto value_of = [&](const std::string& prefix) {
            return static_cast<std::uint8_t>(std::strtoul(what.substr(prefix.size()).c_str(), nullptr, 16));
        };
        if (what == "Start" || what == "Start repeat") {
            // A repeated start opens a new entry as well; the one before it keeps stop_us at 0.
            // cur is taken anew here because growing the vector may move its elements.
            out.transfers.emplace_back();
            cur = &out.transfers.back();
            cur->start_us = sample;
            after_address = false;
        } else if (cur == nullptr) {
            continue;
        } else if (what.starts_with("Address write: ")) {
            // The decoder prints the 7-bit address: 37 shifted left is 0x6E for a write, and with
            // the low bit set 0x6F for a read.
            cur->address = static_cast<std::uint8_t>(value_of("Address write: ") << 1);
            after_address = true;
        } else if (what.starts_with("Address read: ")) {
            cur->address = static_cast<std::uint8_t>((value_of("Address read: ") << 1) | 1);
            after_address = true;
        } else if (what.starts_with("Data write: ") || what.starts_with("Data read: ")) {
            cur->bytes.push_back(value_of(what.starts_with("Data write: ") ? "Data write: " : "Data read: "));
            after_address = false;
        } else if (what == "ACK" || what == "NACK") {
            if (after_address)
                cur->address_ack = what == "ACK";
            else
                cur->acks.push_back(what == "ACK");
            after_address = false;
        } else if (what == "Stop") {
            cur->stop_us = sample;
            // Lines between a stop and the next start belong to no transfer and are skipped.
            cur = nullptr;
        }
    }
    out.ok = true;
    return out;
}

void send_memory_frame(const Bytes& after_address) {
    // The sum starts from the address, so that is covered too: 0x6E with bytes 0x50 and 0x83 gives
    // 0x3E, then 0xBD, which is sent last.
    std::uint8_t sum = kDisplayWrite;
    IIC_START(kDisplayWrite);
    for (std::uint8_t b : after_address) {
        IIC_SEND(b);
        sum ^= b;
    }
    IIC_SEND(sum);
    IIC_STOP();
}
