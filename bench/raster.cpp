// Drawing into memory bitmaps: lines at the depths written directly and
// through the pixel routine, single pixels over a screen, and bitmaps made
// and freed while another of their size holds the shared tables.
#include "core/core.h"

#include <benchmark/benchmark.h>

namespace {

struct Screen {
    WIND *w = nullptr;
    explicit Screen(int32_t depth) {
        releasememory();
        initmemory(256, 8 << 20);
        Raster_gScreenOpen = 0;
        setscreensize(0, 0, 0);
        w = newwindow(640, 480, depth, 0);
        selectwindow(w);
    }
    ~Screen() { releasememory(); }
};

void BM_DrawLines(benchmark::State &state) {
    Screen screen(int32_t(state.range(0)));
    if (!screen.w) {
        state.SkipWithError("no bitmap");
        return;
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        // A fan of lines across the whole screen, both majors, both clipped and not.
        for (int32_t i = -40; i < 680; i += 8) {
            drawline(i, -10, 639 - i, 489, 0x5A);
            drawline(-10, i * 480 / 640, 649, 479 - i * 480 / 640, 0xA5);
        }
        pixels += 90 * (490 + 650);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_DrawLines)->Arg(8)->Arg(16)->Arg(32);

void BM_PlotPixels(benchmark::State &state) {
    Screen screen(int32_t(state.range(0)));
    if (!screen.w) {
        state.SkipWithError("no bitmap");
        return;
    }
    for (auto _ : state) {
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                plotpixel(x, y, uint32_t(x ^ y));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PlotPixels)->Arg(8)->Arg(16)->Arg(32);

void BM_NewWindowSharingTables(benchmark::State &state) {
    Screen screen(16);
    WIND *holder = newwindow(64, 32, 16, 0);
    for (auto _ : state) {
        WIND *w = newwindow(64, 32, 16, 0);
        benchmark::DoNotOptimize(w);
        freewindow(w);
    }
    freewindow(holder);
}
BENCHMARK(BM_NewWindowSharingTables);

}  // namespace

BENCHMARK_MAIN();
