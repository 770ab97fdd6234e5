// One race frame of the demo race (a full field of 8 cars on the grid, seen
// from behind the player's car at 640 x 480): the display's own work through
// the recording rasteriser (no GL), the whole frame through the real
// rasteriser with its swap, and a frame that only clears and swaps, as the
// yardstick of the window system and software GL. Each case plays the race
// to the grid and measures its frames there. The GL cases need an X server
// (Xvfb with Mesa is fine) and are skipped without DISPLAY.
#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "display/display.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tools/testsupport/demorace.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/rastrecorder.h"

namespace {

constexpr int32_t kSettleTicks = 48;  // the chase camera eased in behind the car
constexpr int32_t kGiveUpTick = 2400;

benchmark::State *gState;
void (*gFrame)();
testsupport::RastRecorder *gRecorder;  // the CPU case's, emptied every frame
// What the CPU case's frames handed the rasteriser, summed over the frames.
struct RastTally {
    int64_t calls, triangles, downloads, palettes;
    int64_t paletteSources;  // palettised textures sourced: on GL a bind, expanded when new or changed
};
RastTally gTally;
int32_t gSettledTick;
bool gMeasured;

// Once the opening flight is over and the far chase camera has settled
// behind the player's car on the grid, the frames are measured.
void afterTick() {
    if (Sim_gQuit)
        return;
    if (Sim_gTick > kGiveUpTick)
        return testsupport::quitRace();
    if (gSettledTick < 0) {
        if (testsupport::openingFlightOver()) {
            Camera_SetMode(0, kCameraModeFarChase);
            gSettledTick = Sim_gTick + kSettleTicks;
        }
        return;
    }
    if (Sim_gTick < gSettledTick)
        return;
    // The CPU time of every thread of the process, software GL's own
    // rendering threads with it: on a loaded machine a steadier measure of
    // a frame's work than the real time.
    const std::clock_t start = std::clock();
    for (auto _ : *gState)
        gFrame();
    const double processSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    gState->counters["process_ms"] = 1000.0 * processSeconds / double(gState->iterations());
    gState->counters["cars"] = double(Cars_gRacers.count);
    gState->counters["fps"] = benchmark::Counter(double(gState->iterations()), benchmark::Counter::kIsRate);
    gMeasured = true;
    testsupport::quitRace();
}

const SimClockSource kClock = {testsupport::advanceRaceClock, testsupport::sampleRaceInput, afterTick, nullptr};

void measure(benchmark::State &state, void (*frame)()) {
    gState = &state;
    gFrame = frame;
    gSettledTick = -1;
    gMeasured = false;
    testsupport::DemoRace race(TARVEX_DATABUILD);
    if (!race.ready())
        return state.SkipWithError("the demo data set could not be made");
    if (!race.play(kClock, 0))
        return state.SkipWithError(("race set-up refused: " + race.refusal()).c_str());
    if (!gMeasured)
        state.SkipWithError("the race never reached the grid with its camera settled");
}

void raceFrame() { RaceView_DrawFrame(0); }

void recordedRaceFrame() {
    RaceView_DrawFrame(0);
    gTally.calls += int64_t(gRecorder->calls.size());
    for (const testsupport::RastCall &c : gRecorder->calls) {
        gTally.triangles += c.text == "DrawTriangle";
        gTally.downloads += c.text.starts_with("TexDownload(");
        gTally.palettes += c.text.starts_with("TexDownloadTable");
        gTally.paletteSources += c.text.starts_with("TexSource") && c.text.ends_with(",5})");
    }
    gRecorder->clear();
}

void emptyFrame() {
    hw3dclear();
    hw3dswap();
}

bool haveDisplay(benchmark::State &state) {
    if (std::getenv("DISPLAY"))
        return true;
    state.SkipWithError("no DISPLAY: run under an X server (Xvfb) for the GL cases");
    return false;
}

void measureOnGl(benchmark::State &state, void (*frame)()) {
    if (!haveDisplay(state))
        return;
    testsupport::DeviceWindow window;
    if (!window.isOpen())
        return state.SkipWithError("the 3D device did not open on the window");
    measure(state, frame);
}

void BM_RaceFrameCpu(benchmark::State &state) {
    testsupport::RastRecorder recorder;
    gRecorder = &recorder;
    if (hw3dopenwindow(1, 2, 1) != 1)
        return state.SkipWithError("the 3D device did not open on the recording rasteriser");
    gTally = {};
    measure(state, recordedRaceFrame);
    if (state.iterations() > 0) {
        const double frames = double(state.iterations());
        state.counters["calls"] = double(gTally.calls) / frames;
        state.counters["triangles"] = double(gTally.triangles) / frames;
        state.counters["downloads"] = double(gTally.downloads) / frames;
        state.counters["palettes"] = double(gTally.palettes) / frames;
        state.counters["palsources"] = double(gTally.paletteSources) / frames;
    }
    hw3dshutdown();
    gRecorder = nullptr;
}

void BM_RaceFrame(benchmark::State &state) {
    const RastDrawStats before = rastDrawStats();
    measureOnGl(state, raceFrame);
    if (state.iterations() > 0) {
        // Batches flushed to GL per frame: every state change ends one.
        const RastDrawStats after = rastDrawStats();
        state.counters["draws"] = double(after.batchDraws - before.batchDraws + after.lineDraws - before.lineDraws) /
                                  double(state.iterations());
        state.counters["lines"] = double(after.lineDraws - before.lineDraws) / double(state.iterations());
    }
}
void BM_EmptyFrame(benchmark::State &state) { measureOnGl(state, emptyFrame); }

// A fixed count of frames: each run plays the race to the grid, so the
// benchmark does not rerun it to find an iteration count.
BENCHMARK(BM_RaceFrameCpu)->Unit(benchmark::kMillisecond)->Iterations(400)->UseRealTime();
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->Iterations(400)->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        r.compare("BM_RaceFrame", "BM_EmptyFrame");
        r.compare("BM_RaceFrameCpu", "BM_RaceFrame");
    });
}
