// The fills and copies against the C library's on the same bytes: movemem
// beside memmove with the ranges apart, overlapping with the destination
// below and above the source (the two ways compaction slides a block), each
// at aligned and at odd addresses; fillmem32 with a 16-bit colour pattern
// beside memset at each of the eight alignments. Sizes: a 640-pixel 16-bit
// row, a 640 x 480 16-bit frame and, for the overlapping slides, a 2 MB
// block. The pointers pass through DoNotOptimize, so neither side's call can
// be turned into another one.
#include "core/core.h"

#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kRow = 1280, kFrame = 640 * 480 * 2, kBlock = 2 << 20;

// Where the two ranges lie: the destination's distance from the source, and
// whether both start on 64-byte boundaries or at odd addresses.
enum Layout { kApart, kApartOdd, kBelow, kBelowOdd, kAbove, kAboveOdd };

struct Ranges {
    std::vector<uint8_t> bytes;
    uint8_t *src, *dst;

    Ranges(int64_t size, Layout layout) : bytes(size_t(2 * size + 256), 7) {
        uint8_t *base = bytes.data() + (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64);
        const bool odd = layout == kApartOdd || layout == kBelowOdd || layout == kAboveOdd;
        src = base + 64 + (odd ? 3 : 0);
        dst = base + size + 128 + (odd ? 1 : 0);  // apart
        switch (layout) {
        case kApart:
        case kApartOdd: break;
        case kBelow: dst = src - 64; break;
        case kBelowOdd: dst = src - 13; break;
        case kAbove: dst = src + 64; break;
        case kAboveOdd: dst = src + 13; break;
        }
    }
};

template <typename Copy>
void runCopy(benchmark::State &state, Copy copy) {
    const int64_t size = state.range(0);
    Ranges r(size, Layout(state.range(1)));
    for (auto _ : state) {
        uint8_t *src = r.src, *dst = r.dst;
        benchmark::DoNotOptimize(src);
        benchmark::DoNotOptimize(dst);
        copy(src, dst, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Movemem(benchmark::State &state) {
    runCopy(state, [](uint8_t *src, uint8_t *dst, int64_t n) { movemem(src, dst, int32_t(n)); });
}

void BM_Memmove(benchmark::State &state) {
    runCopy(state, [](uint8_t *src, uint8_t *dst, int64_t n) { std::memmove(dst, src, size_t(n)); });
}

template <typename Fill>
void runFill(benchmark::State &state, Fill fill) {
    const int64_t size = state.range(0);
    std::vector<uint8_t> bytes(size_t(size + 128));
    uint8_t *at = bytes.data() + (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64) + state.range(1);
    for (auto _ : state) {
        uint8_t *p = at;
        benchmark::DoNotOptimize(p);
        fill(p, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Fillmem32(benchmark::State &state) {
    runFill(state, [](uint8_t *p, int64_t n) { fillmem32(p, int32_t(n), 0x12341234); });
}

void BM_Memset(benchmark::State &state) {
    runFill(state, [](uint8_t *p, int64_t n) { std::memset(p, 0x34, size_t(n)); });
}

void copyCases(benchmark::internal::Benchmark *b) {
    b->ArgNames({"bytes", "layout"});
    for (int64_t size : {kRow, kFrame})
        for (int layout = kApart; layout <= kAboveOdd; ++layout)
            b->Args({size, layout});
    b->Args({kBlock, kBelow})->Args({kBlock, kAbove});
}

void fillCases(benchmark::internal::Benchmark *b) {
    b->ArgNames({"bytes", "offset"});
    for (int64_t size : {kRow, kFrame})
        for (int offset = 0; offset < 8; ++offset)
            b->Args({size, offset});
}

BENCHMARK(BM_Movemem)->Apply(copyCases);
BENCHMARK(BM_Memmove)->Apply(copyCases);
BENCHMARK(BM_Fillmem32)->Apply(fillCases);
BENCHMARK(BM_Memset)->Apply(fillCases);

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        r.print("layouts: 0 apart, 1 apart at odd addresses, 2 destination below, 3 below at odd addresses, "
                "4 destination above, 5 above at odd addresses\n");
        benchsummary::comparefamilies(r, "BM_Movemem", "BM_Memmove");
        benchsummary::comparefamilies(r, "BM_Fillmem32", "BM_Memset");
    });
}
