// Throughput of the fixed-point primitives that the race runs in its inner
// loops, called as game code calls them (the inline ones inlined into the
// loop), beside a plain integer multiply for scale and, for fixdiv, the
// quotient written as its two truncating divisions.
#include "core/core.h"

#include "summary.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

std::vector<int32_t> operands(size_t n, uint32_t seed) {
    randseed(seed);
    std::vector<int32_t> v(n);
    for (auto &x : v)
        x = static_cast<int32_t>(randnext() >> 8) | 1;  // non-zero, below 2^24
    return v;
}

constexpr size_t kCount = 4096;

template <typename Op>
void runPairs(benchmark::State &state, Op op) {
    const auto a = operands(kCount, 1), b = operands(kCount, 2);
    for (auto _ : state) {
        int32_t acc = 0;
        for (size_t i = 0; i < kCount; ++i)
            acc ^= op(a[i], b[i]);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_IntMultiply(benchmark::State &s) {
    runPairs(s, [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    });
}
void BM_Fixmul(benchmark::State &s) {
    runPairs(s, [](Fix16 a, Fix16 b) { return fixmul(a, b); });
}
void BM_Fixdiv(benchmark::State &s) {
    runPairs(s, [](Fix16 a, Fix16 b) { return fixdiv(a, b); });
}
// ((a / b) << 16) + (((a mod b) * 65536) / b): the yardstick fixdiv must beat.
void BM_FixdivTwoDivisions(benchmark::State &s) {
    runPairs(s, [](Fix16 a, Fix16 b) {
        const int64_t q = int64_t{a} / b, r = int64_t{a} % b;
        return static_cast<Fix16>(static_cast<uint32_t>(q << 16) + static_cast<uint32_t>(r * 65536 / b));
    });
}
void BM_FixSqrt(benchmark::State &s) {
    runPairs(s, [](int32_t a, int32_t) { return Fix_Sqrt(static_cast<uint32_t>(a)); });
}
void BM_Fixsin(benchmark::State &s) {
    runPairs(s, [](int32_t a, int32_t) { return fixsin(a); });
}
void BM_Fixatan2(benchmark::State &s) {
    runPairs(s, [](Fix16 x, Fix16 z) { return fixatan2(x, z); });
}

void BM_Normalize(benchmark::State &state) {
    const auto a = operands(kCount * 3, 3);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            Vec3 v = {a[3 * i], a[3 * i + 1], a[3 * i + 2]};
            Fix_Normalize(v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_IntMultiply);
BENCHMARK(BM_Fixmul);
BENCHMARK(BM_Fixdiv);
BENCHMARK(BM_FixdivTwoDivisions);
BENCHMARK(BM_FixSqrt);
BENCHMARK(BM_Fixsin);
BENCHMARK(BM_Fixatan2);
BENCHMARK(BM_Normalize);

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        r.compare("BM_Fixdiv", "BM_FixdivTwoDivisions");
        r.compare("BM_Fixmul", "BM_IntMultiply");
    });
}
