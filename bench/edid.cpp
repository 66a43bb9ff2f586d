// CPU time of the EDID room on one block: decode, and decode with its checks, per block.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "edid/checks.h"
#include "edid/decode.h"

namespace {

// The corpus block with the most in it: DMT timings, a CVT range and established timings III.
edid::Block corpus_block() {
    std::ifstream in(std::filesystem::path(IICADJ_SOURCE_DIR) / "tests/edid/corpus/samsung-957-1.4-cvt.bin", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    edid::Block b{};
    for (std::size_t i = 0; i < b.size() && i < bytes.size(); ++i) b[i] = static_cast<std::uint8_t>(bytes[i]);
    return b;
}

void BM_Decode(benchmark::State& state) {
    const edid::Block b = corpus_block();
    for (auto _ : state) benchmark::DoNotOptimize(edid::decode(b));
}
BENCHMARK(BM_Decode);

void BM_DecodeAndCheck(benchmark::State& state) {
    const edid::Block b = corpus_block();
    for (auto _ : state) {
        const edid::Decoded d = edid::decode(b);
        benchmark::DoNotOptimize(edid::check(b, d));
    }
}
BENCHMARK(BM_DecodeAndCheck);

}  // namespace

BENCHMARK_MAIN();
