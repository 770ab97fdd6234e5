// Triangles per second through rastDrawTriangle on the OpenGL of the display
// in DISPLAY: batched 1024 to a draw call, and the same triangles drawn one
// draw call each (a state change after every triangle). Prints both rates
// and their ratio. Needs an X server (Xvfb with Mesa is fine).
#include "summary.h"

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kTrianglesPerIteration = 8192;

// Small Gouraud triangles spread over the screen, as a race frame has many.
std::vector<RastVertex> makeTriangles() {
    std::vector<RastVertex> v;
    v.reserve(kTrianglesPerIteration * 3);
    for (int i = 0; i < kTrianglesPerIteration; ++i) {
        const float x = float((i * 37) % 620), y = float((i * 53) % 460);
        const float corners[3][2] = {{x, y}, {x + 12, y + 3}, {x + 4, y + 14}};
        for (int k = 0; k < 3; ++k) {
            RastVertex r{};
            r.x = corners[k][0] + kRastSnapBias;
            r.y = corners[k][1] + kRastSnapBias;
            r.r = float((i * 7 + k * 60) & 0xFF);
            r.g = float((i * 13) & 0xFF);
            r.b = 200.0f;
            r.a = 255.0f;
            r.oow = 1.0f / float(1 + (i % 500));
            v.push_back(r);
        }
    }
    return v;
}

void drawTriangles(benchmark::State &state, bool oneDrawEach) {
    const std::vector<RastVertex> v = makeTriangles();
    for (auto _ : state) {
        for (int i = 0; i < kTrianglesPerIteration; ++i) {
            rastDrawTriangle(&v[i * 3], &v[i * 3 + 1], &v[i * 3 + 2]);
            if (oneDrawEach)
                rastDepthMask(1);  // draws the batch of one
        }
        rastDepthMask(1);
        glFinish();  // count the rendering (on other threads), not only the queueing
    }
    state.SetItemsProcessed(state.iterations() * kTrianglesPerIteration);
}

void BM_Batched(benchmark::State &state) { drawTriangles(state, false); }
void BM_OneDrawEach(benchmark::State &state) { drawTriangles(state, true); }
BENCHMARK(BM_Batched)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_OneDrawEach)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchsummary::Reporter reporter;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window =
        SDL_CreateWindow("rast bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_OPENGL);
    Config_gVSync = 0;
    if (!window || !rastWinOpen(window, 7, 0, 0, 0, 2, 1)) {
        std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
        return 1;
    }
    reporter.print("%s, %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)),
                   reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    rastAlphaBlendFunction(1, 5, 0, 0);
    rastColorCombine(1, 0, 0, 2, 0);
    rastBufferClear(0, 0, 0xFFFF);

    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double batched = reporter.seconds("BM_Batched"), single = reporter.seconds("BM_OneDrawEach");
    if (batched > 0 && single > 0) {
        reporter.print("batched:         %.0f triangles/s\n", kTrianglesPerIteration / batched);
        reporter.print("one draw each:   %.0f triangles/s\n", kTrianglesPerIteration / single);
        reporter.print("ratio:           %.1f x\n", single / batched);
    }
    benchmark::Shutdown();
    rastShutdown();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
