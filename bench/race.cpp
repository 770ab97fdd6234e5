// The full race headless: a 3-lap race of the demo track with the player
// on the racing line and seven computer drivers, with traffic and with the
// cars alone, run by tarvex-race on one core with no frames drawn; beside
// them the same race with its frames drawn (into no window). The figure is
// the race's simulated seconds per wall second (the run's own timing of the
// race, without the process start and the data load).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "summary.h"

namespace {

// Simulated and wall seconds of one race.
bool runRace(bool traffic, bool draw, double *simulated, double *wall) {
    const std::string command = std::string("taskset -c 0 ") + TARVEX_RACE +
                                " --driver line --laps 3 --opponents 7 --physics 1 --traffic " + (traffic ? "1" : "0") +
                                " --draw " + (draw ? "1" : "0") + " 2>/dev/null";
    std::FILE *out = popen(command.c_str(), "r");
    if (!out)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, "simulated %lf wall %lf", simulated, wall) == 2)
            found = true;
    return pclose(out) == 0 && found && *wall > 0;
}

void race(benchmark::State &state, bool traffic, bool draw) {
    double simulated = 0, total = 0, wallTotal = 0;
    for (auto _ : state) {
        double s = 0, w = 0;
        if (!runRace(traffic, draw, &s, &w)) {
            state.SkipWithError("tarvex-race failed");
            return;
        }
        state.SetIterationTime(w);
        total += s;
        wallTotal += w;
        simulated = s;
    }
    state.counters["simulated_s"] = simulated;
    state.counters["times_real_time"] = wallTotal > 0 ? total / wallTotal : 0;
}

void BM_RaceWithTraffic(benchmark::State &state) { race(state, true, false); }
void BM_RaceCarsAlone(benchmark::State &state) { race(state, false, false); }
void BM_RaceDrawn(benchmark::State &state) { race(state, true, true); }

BENCHMARK(BM_RaceWithTraffic)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceCarsAlone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceDrawn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        r.compare("BM_RaceWithTraffic", "BM_RaceCarsAlone");
        r.compare("BM_RaceWithTraffic", "BM_RaceDrawn");
    });
}
