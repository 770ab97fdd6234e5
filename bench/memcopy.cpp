// The fills and copies against the C library's, on a row-sized and a
// frame-sized block.
#include "core/core.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

void BM_Movemem(benchmark::State &state) {
    std::vector<uint8_t> from(state.range(0), 7), to(state.range(0) + 1);
    for (auto _ : state) {
        movemem(from.data(), to.data() + 1, static_cast<int32_t>(from.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Memmove(benchmark::State &state) {
    std::vector<uint8_t> from(state.range(0), 7), to(state.range(0) + 1);
    for (auto _ : state) {
        std::memmove(to.data() + 1, from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Fillmem32(benchmark::State &state) {
    std::vector<uint8_t> to(state.range(0) + 1);
    for (auto _ : state) {
        fillmem32(to.data() + 1, static_cast<int32_t>(state.range(0)), 0x12341234);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Memset(benchmark::State &state) {
    std::vector<uint8_t> to(state.range(0) + 1);
    for (auto _ : state) {
        std::memset(to.data() + 1, 0x34, state.range(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Movemem)->Arg(1280)->Arg(640 * 480 * 2);
BENCHMARK(BM_Memmove)->Arg(1280)->Arg(640 * 480 * 2);
BENCHMARK(BM_Fillmem32)->Arg(1280)->Arg(640 * 480 * 2);
BENCHMARK(BM_Memset)->Arg(1280)->Arg(640 * 480 * 2);

}  // namespace

BENCHMARK_MAIN();
