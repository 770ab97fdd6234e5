// Vertices per second through View_Project (reciprocal from the seed table
// and two Newton steps), beside the same projection with a float division
// per vertex. Prints both rates and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"

namespace {

constexpr int kVertices = 4096;
constexpr Fix16 kOne = 0x10000;
// A turn about the vertical axis built from a 3-4-5 triangle: 0.6 squared plus 0.8 squared is 1,
// so lengths are kept but for the rounding of the fixed-point entries.
const Mat3 kTurned = {{{kOne * 3 / 5, 0, -kOne * 4 / 5}, {0, kOne, 0}, {kOne * 4 / 5, 0, kOne * 3 / 5}}};

// Points of a track chunk spread in front of the eye.
std::vector<Vec3> makePoints() {
    std::vector<Vec3> v(kVertices);
    // In whole units x runs from -25 to 24.75, y from -1.25 to 1.125 and z from 1 to 200.5.
    for (int i = 0; i < kVertices; ++i)
        v[i] = {((i * 37) % 200 - 100) * kOne / 4, ((i * 11) % 20 - 10) * kOne / 8, (i % 400 + 2) * kOne / 2};
    return v;
}

void BM_ViewProject(benchmark::State &state) {
    const std::vector<Vec3> points = makePoints();
    std::vector<ProjVertex> out(kVertices);
    for (auto _ : state) {
        // The matrix and the offset (1, 0, 3) must match those in BM_DivideProject, or the two
        // loops project different points.
        View_Project(kTurned, {kOne, 0, 3 * kOne}, kVertices, points.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The same arithmetic with 1 / z by division.
void BM_DivideProject(benchmark::State &state) {
    const std::vector<Vec3> points = makePoints();
    std::vector<ProjVertex> out(kVertices);
    // Scale and centre come from the shared projection state, so the viewport must be set before
    // this runs.
    const ProjectionState &s = Proj_gState;
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            Vec3 q;
            mulvecmat3(points[i], kTurned, q);
            ProjVertex &p = out[i];
            p.x = q.x + kOne;
            p.y = q.y;
            p.z = q.z + 3 * kOne;
            // A depth of exactly zero is replaced by the smallest fixed-point step, which keeps
            // the division finite.
            const float r = 1.0f / static_cast<float>(p.z == 0 ? 1 : p.z);
            // The depth is 16.16 fixed point, so the factor 65536 turns r into one over the real
            // depth: 2.0 is stored as 131072 and gives 0.5.
            p.vertex.oow = r * 65536.0f;
            // No such factor here, since x and z carry the same scale and it cancels: x = 1.0 at z
            // = 2.0 gives 0.5 times scaleX, plus the centre.
            p.vertex.x = s.scaleX * r * static_cast<float>(p.x) + s.centreX;
            p.vertex.y = s.scaleY * r * static_cast<float>(p.y) + s.centreY;
            p.vertex.outcode = Proj_Outcode(p.vertex.x, p.vertex.y, p.vertex.oow);
            p.behind = static_cast<int16_t>(p.vertex.outcode & kOutNear);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

BENCHMARK(BM_ViewProject)->MinTime(0.5);
BENCHMARK(BM_DivideProject)->MinTime(0.5);

// Prints runs as usual and also keeps each one's item rate, which exists because the benchmarks
// call SetItemsProcessed. The key is the bare function name, without the minimum-time suffix, so
// main can look it up directly.
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.run_name.function_name] = it->second;
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // Must come before the benchmarks run, as View_Project takes its first estimate of the
    // reciprocal from this table.
    Proj_BuildRecipTable();
    View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seed = reporter.rates["BM_ViewProject"];
    const double divide = reporter.rates["BM_DivideProject"];
    // Looking up a benchmark that was filtered out yields 0, so the summary appears only when both
    // have run.
    if (seed > 0 && divide > 0) {
        std::printf("seed and Newton steps: %.0f vertices/s\n", seed);
        std::printf("division:              %.0f vertices/s\n", divide);
        std::printf("ratio:                 %.2f\n", seed / divide);
    }
    return 0;
}
