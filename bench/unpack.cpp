// Throughput of each decoder on 4 MB of game-like data, beside memcpy and
// zlib's inflate of the same bytes. Rates are of unpacked bytes.
#include "core/core.h"
#include "tools/writers/compress.h"
#include "tools/writers/sampledata.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kDataSize = 4 << 20;

const Bytes &sample() {
    static const Bytes data = writers::gameLikeData(kDataSize, 2024);
    return data;
}

const Bytes &packedwith(uint8_t method) {
    static std::map<uint8_t, Bytes> packed;
    auto it = packed.find(method);
    if (it == packed.end())
        it = packed.emplace(method, writers::packWith(method, sample())).first;
    return it->second;
}

void BM_Unpack(benchmark::State &state) {
    const uint8_t method = uint8_t(state.range(0));
    const Bytes &packed = packedwith(method);
    Bytes out(sample().size());
    for (auto _ : state) {
        uint32_t n = unpack(packed.data(), packed.size(), out.data(), out.size());
        if (n != out.size()) {
            state.SkipWithError("unpack failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(packed.size()) / double(out.size());
}

void BM_Memcpy(benchmark::State &state) {
    const Bytes &data = sample();
    Bytes out(data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_ZlibInflate(benchmark::State &state) {
    const Bytes &data = sample();
    uLongf packedlen = compressBound(uLong(data.size()));
    Bytes packed(packedlen);
    if (compress2(packed.data(), &packedlen, data.data(), uLong(data.size()), 6) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    packed.resize(packedlen);
    Bytes out(data.size());
    for (auto _ : state) {
        uLongf outlen = uLongf(out.size());
        if (uncompress(out.data(), &outlen, packed.data(), uLong(packed.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_ZlibInflate);
BENCHMARK(BM_Unpack)->ArgName("method")->Arg(0x10)->Arg(0x30)->Arg(0x32)->Arg(0x34)->Arg(0x46)->Arg(0x4A);

BENCHMARK_MAIN();
