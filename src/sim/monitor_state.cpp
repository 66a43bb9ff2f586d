#include "sim/monitor_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
constexpr int kBytesPerLine = 16;

bool parse_hex(const std::string& token, unsigned max, unsigned& out) {
    if (token.empty() || token.size() > 4) return false;
    unsigned value = 0;
    for (char c : token) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    if (value > max) return false;
    out = value;
    return true;
}
}  // namespace

bool load_monitor_state(const std::string& path, SimMonitor& monitor, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read monitor state " + path;
        return false;
    }
    Eeprom eeprom = monitor.eeprom();
    std::array<int, sim::kVcpCodes> vcp;
    vcp.fill(sim::kVcpUnset);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') continue;
        auto bad = [&] {
            error = path + ":" + std::to_string(line_no) + ": not a monitor state line";
            return false;
        };
        std::string a, b;
        unsigned x = 0, y = 0;
        if (kind == "vcp") {
            if (!(words >> a >> b) || !parse_hex(a, 0xFF, x) || !parse_hex(b, 0xFFFF, y)) return bad();
            vcp[x] = static_cast<int>(y);
        } else if (kind == "eeprom") {
            if (!(words >> a >> b) || !parse_hex(a, 0xFF, x) || !parse_hex(b, 0xFF, y)) return bad();
            const int block = sim::block_index(static_cast<std::uint8_t>(x));
            if (block < 0) return bad();
            std::string byte;
            unsigned offset = y;
            while (words >> byte) {
                unsigned v = 0;
                if (!parse_hex(byte, 0xFF, v) || offset >= sim::kBlockSize) return bad();
                eeprom[static_cast<std::size_t>(block * sim::kBlockSize) + offset++] = static_cast<std::uint8_t>(v);
            }
        } else {
            return bad();
        }
    }
    monitor.eeprom() = eeprom;
    monitor.vcp_values() = vcp;
    return true;
}

bool save_monitor_state(const std::string& path, const SimMonitor& monitor) {
    const std::string tmp = path + ".tmp";
    {
        std::FILE* f = std::fopen(tmp.c_str(), "w");
        if (f == nullptr) return false;
        std::fprintf(f, "# iicadj simulated monitor: VCP values and EEPROM\n");
        for (int code = 0; code < sim::kVcpCodes; ++code) {
            const int v = monitor.vcp(static_cast<std::uint8_t>(code));
            if (v != sim::kVcpUnset) std::fprintf(f, "vcp %02X %04X\n", code, static_cast<unsigned>(v));
        }
        for (int block = 0; block < sim::kBlocks; ++block) {
            for (int off = 0; off < sim::kBlockSize; off += kBytesPerLine) {
                std::fprintf(f, "eeprom %02X %02X", sim::kFirstBlock + 2 * block, off);
                for (int i = 0; i < kBytesPerLine; ++i)
                    std::fprintf(f, " %02X", monitor.eeprom()[static_cast<std::size_t>(block * sim::kBlockSize + off + i)]);
                std::fprintf(f, "\n");
            }
        }
        const bool ok = std::fflush(f) == 0;
        if (std::fclose(f) != 0 || !ok) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}
