// Named-block allocation against the C heap on a game-like pattern: a few
// hundred live blocks of mixed sizes, each step freeing one and allocating
// another (mostly small tables, some file-sized buffers, a quarter from the
// top). Prints both times per step and their ratio.
#include "core/core.h"

#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kLive = 300;
constexpr int kSteps = 4096;

// One free-and-allocate step of the replay. The slot indexes the table of live blocks in run(), so
// it must stay below kLive.
struct Step {
    int slot;
    int32_t size;
    uint32_t flags;
    const char *name;
};

const char *const kNames[] = {"gamedata/tracks/Tr01.trk", "filehandles", "remaptable",     "rowtbl", "640x480x16",
                              "gamedata/cars/car03.viv",  "huddata.viv", "FE Data Stream", "16to32", "CDBUFFER"};

// Six draws in ten give 16 to 255 bytes, three give 256 to 4095 and one gives 4096 to 65535; for
// example, 16 + rng() % 240 peaks at 16 + 239 = 255.
int32_t drawsize(std::mt19937 &rng) {
    unsigned kind = rng() % 10;
    if (kind < 6)
        return int32_t(16 + rng() % 240);
    if (kind < 9)
        return int32_t(256 + rng() % 3840);
    return int32_t(4096 + rng() % 61440);
}

std::vector<Step> pattern() {
    // The fixed seed gives both benchmarks the same sequence, so their times compare like with
    // like.
    std::mt19937 rng(7);
    std::vector<Step> steps;
    for (int i = 0; i < kLive + kSteps; ++i) {
        // Steps 0 to 299 take each slot once, so every slot has been given its block before the
        // later steps pick slots at random to free.
        int slot = i < kLive ? i : int(rng() % kLive);
        uint32_t flags = rng() % 4 == 0 ? MEM_FROMTOP : 0;
        steps.push_back({slot, drawsize(rng), flags, kNames[rng() % std::size(kNames)]});
    }
    return steps;
}

template <typename Alloc, typename Free>
void run(benchmark::State &state, Alloc alloc, Free release) {
    // Built before the timed loop, so drawing the random numbers costs neither allocator anything.
    const std::vector<Step> steps = pattern();
    std::vector<void *> live(kLive, nullptr);
    for (int i = 0; i < kLive; ++i)
        live[size_t(i)] = alloc(steps[size_t(i)]);
    // Each iteration replays the same 4096 steps, but starts from the blocks the previous
    // iteration left in the slots.
    for (auto _ : state) {
        for (int i = kLive; i < kLive + kSteps; ++i) {
            const Step &s = steps[size_t(i)];
            // Freeing before allocating keeps the live count from passing kLive and lets the
            // allocator reuse the space just released.
            release(live[size_t(s.slot)]);
            live[size_t(s.slot)] = alloc(s);
            if (!live[size_t(s.slot)]) {
                state.SkipWithError("allocation failed");
                return;
            }
        }
    }
    for (void *p : live)
        release(p);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_Allocmem(benchmark::State &state) {
    // The arena has to exist before run() makes its first allocmem call.
    if (initmemory(1000, 10485760) == 0) {
        state.SkipWithError("no arena");
        return;
    }
    run(
        state, [](const Step &s) { return allocmem(s.name, s.size, s.flags); }, freemem);
}

void BM_Malloc(benchmark::State &state) {
    run(
        state, [](const Step &s) { return std::malloc(size_t(s.size)); }, std::free);
}

BENCHMARK(BM_Allocmem)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Malloc)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        // One iteration covers kSteps steps, so its time is divided by that count.
        const double mem = r.seconds("BM_Allocmem") / kSteps, c = r.seconds("BM_Malloc") / kSteps;
        if (mem > 0 && c > 0)
            r.print("free+allocate per step: allocmem/freemem %.1f ns, malloc/free %.1f ns, ratio %.2f\n", mem * 1e9,
                    c * 1e9, mem / c);
    });
}
