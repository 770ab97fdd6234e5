// Simulation ticks per second of 1, 8 and 12 cars racing round the demo
// track on one core, in each driving model: every car task of a race (road
// information, physics, ground contact, collisions, status, integration)
// except the lap bookkeeping, with the racing-line driver of the headless
// runner at the controls so the cars corner, brake and meet as in a race.
// One iteration is one simulation tick (1/64 second). The aim is 64,000
// ticks a second for 8 cars (1000 times real time).
#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"
#include "tools/race/linedriver.h"
#include "tools/writers/carwriter.h"
#include "tools/writers/demotracks.h"

#include "summary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path gDir;
racerunner::LineDriver *gDriver;

void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// The controls slot: the line driver's frame for the car.
void lineControls(carObj *car, ScheduleEntry *) { Input_gFrame = gDriver->frameFor(*car); }

void installText(const std::string &tracks, const std::string &temp) {
    std::string text;
    for (int line = 0; line < 10; ++line) {
        const std::string value = line == 8 ? temp : line >= 7 ? tracks : "-";
        text += "0" + std::to_string(line) + "=" + value + "\r\n";
    }
    InstallText_Parse(text.data(), int32_t(text.size()));
}

// The demo track loaded as a race loads it, the car archive in memory.
void loadDemo() {
    static const writers::TrackFiles files = writers::buildTrack(writers::lakesideParkTrack());
    fs::create_directories(gDir / "tracks");
    fs::create_directories(gDir / "tmptrk");
    installText(gDir.string() + "/tracks/", gDir.string() + "/tmptrk/");
    GameSetup_gData.track = writers::lakesideParkTrack().number;
    char stem[32];
    std::snprintf(stem, sizeof stem, "tracks/Tr%02d", GameSetup_gData.track);
    writeFile(gDir / (stem + std::string(".col")), files.col);
    writeFile(gDir / (stem + std::string(".trk")), files.trk);
    writeFile(gDir / (stem + std::string(".dis")), files.dis);
    BWorld_gDisplay = BWorld_DisplayServices();
    BWorld_gDisplay.loadTexture = [](ShapeHeader *, TextureRecord *) {};
    BWorld_LoadArtFile();
    BWorld_LoadTrack();
    const std::vector<uint8_t> archive = writers::writeBigf(writers::carArchiveMembers());
    auto *block = static_cast<uint8_t *>(galloc(static_cast<int32_t>(archive.size())));
    std::memcpy(block, archive.data(), archive.size());
    Cars_gArchive = {block, static_cast<int32_t>(archive.size())};
}

// n player cars of the demo rows on the grid, started.
void startRace(int32_t n, int32_t simLevel) {
    GameSetupData &s = GameSetup_gData;
    s.simLevel = simLevel;
    s.raceOption = 0;
    Cars_LoadSimTune();
    s.carCount = n;
    s.playerCount = n;
    s.opponentCount = 0;
    for (int32_t i = 0; i < n; ++i) {
        GameSetupPlayer &p = s.players[i];
        p = GameSetupPlayer{};
        p.car = i % kSelectableCarRows;
        p.driverKind = kDriverHuman;
        p.gearbox = 1;
        std::fill(std::begin(p.tuning), std::end(p.tuning), kFixOne);
        p.tuning[3] = 0;
        s.startOrder[i] = i;
    }
    Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
    Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
    Cars_Create();
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        carObj *car = Cars_gObjects.cars[i];
        car->halfExtents = Vec3{58982, 39322, 144179};  // 1.8 wide, 1.2 high, 4.4 long
        car->taskSlots.slot[kSlotControls] = lineControls;
    }
    Cars_ResetAll();
    Sim_gTick = kStartTick;
    Sim_gStarted = 1;
}

void endRace() {
    Cars_Free();
    Schedule_Free(Sim_gSchedule32);
    Schedule_Free(Sim_gSchedule64);
    Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
}

void tick() {
    Collide_ResetList();
    if (Sim_gTick % 2 == 0)
        Schedule_Run(Sim_gSchedule32);
    Schedule_Run(Sim_gSchedule64);
    ++Sim_gTick;
}

void BM_RaceTicks(benchmark::State &state) {
    const int32_t cars = static_cast<int32_t>(state.range(0));
    startRace(cars, static_cast<int32_t>(state.range(1)));
    for (int i = 0; i < 64 * 4; ++i)  // off the grid
        tick();
    for (auto _ : state)
        tick();
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    endRace();
}
BENCHMARK(BM_RaceTicks)->ArgNames({"cars", "modelA"})->ArgsProduct({{1, 8, 12}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (initmemory(1024, 32 << 20) <= 0) {
        std::fprintf(stderr, "cannot set up the benchmark\n");
        return 1;
    }
    gDir = fs::temp_directory_path() / ("tarvex-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(gDir);
    fs::current_path(gDir);
    racerunner::LineDriver driver({});
    gDriver = &driver;
    loadDemo();
    benchsummary::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int model = 0; model < 2; ++model) {
        const double seconds = reporter.seconds("BM_RaceTicks/cars:8/modelA:" + std::to_string(model));
        if (seconds > 0)
            std::printf("8 cars, model %c: %.0f ticks a second (aim 64000)\n", model ? 'A' : 'B', 1 / seconds);
    }
    BWorld_UnloadTrack();
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(gDir, error);
    return 0;
}
