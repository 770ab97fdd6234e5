// The full race headless, run by tarvex-race on one core with no frames
// drawn: 3 laps with the player on the racing line, on the second demo
// track against one computer driver with traffic and with the two cars
// alone (traffic comes only when the field leaves room for it), and on the
// first track against a full field of seven; beside them the traffic race
// with its frames drawn (into no window). The figure is
// the race's simulated seconds per wall second (the run's own timing of the
// race, without the process start and the data load).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "summary.h"

namespace {

struct RaceKind {
    const char *track;
    const char *opponents;
    bool traffic;
    bool draw;
};
constexpr RaceKind kTrafficRace{"2", "1", true, false};
constexpr RaceKind kCarsAlone{"2", "1", false, false};
constexpr RaceKind kFullField{"0", "7", false, false};
constexpr RaceKind kTrafficDrawn{"2", "1", true, true};

// Simulated and wall seconds of one race.
bool runRace(const RaceKind &kind, double *simulated, double *wall) {
    const std::string command = std::string("taskset -c 0 ") + TARVEX_RACE + " --driver line --laps 3 --physics 1" +
                                " --track " + kind.track + " --opponents " + kind.opponents + " --traffic " +
                                (kind.traffic ? "1" : "0") + " --draw " + (kind.draw ? "1" : "0") + " 2>/dev/null";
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

void race(benchmark::State &state, const RaceKind &kind) {
    double simulated = 0, total = 0, wallTotal = 0;
    for (auto _ : state) {
        double s = 0, w = 0;
        if (!runRace(kind, &s, &w)) {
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

void BM_RaceWithTraffic(benchmark::State &state) { race(state, kTrafficRace); }
void BM_RaceCarsAlone(benchmark::State &state) { race(state, kCarsAlone); }
void BM_RaceFullField(benchmark::State &state) { race(state, kFullField); }
void BM_RaceDrawn(benchmark::State &state) { race(state, kTrafficDrawn); }

BENCHMARK(BM_RaceWithTraffic)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceCarsAlone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFullField)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceDrawn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        r.compare("BM_RaceWithTraffic", "BM_RaceCarsAlone");
        r.compare("BM_RaceWithTraffic", "BM_RaceDrawn");
    });
}
