// tarvex-race: game main's race path with no window, no sound and no timer
// thread. The race loop runs on a fake clock that moves on whenever the
// loop waits, so a race runs as fast as the machine allows and the same
// set-up and inputs always give the same race. Prints the state hash at the
// ticks asked for and at the end, a result line per car and the simulated
// and wall time. Every run has a per-user folder of its own, so runs on one
// data set never share their replay or track copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "linedriver.h"
#include "platform/platform.h"
#include "race/race.h"
#include "raceoptions.h"
#include "tools/demodata/demodata.h"

namespace fs = std::filesystem;
using racerunner::Options;

namespace {

constexpr int32_t kTimerTicksPerInputTick = 4;
constexpr double kTicksPerSecond = 64.0;

Options gOptions;
racerunner::Script gScript;
racerunner::LineDriver *gLineDriver;
std::FILE *gScriptOut;
// Per racer (by object number): the laps whose times were printed.
int32_t gLapsSeen[kCarObjectSlots];
size_t gInputTicks;
int64_t gTicksSimulated;
int32_t gLastHashTick = -1;
// Per traffic car (by its place in the traffic list): what it did on the
// road, seen from outside the race after each tick.
struct TrafficSeen {
    bool active;
    int32_t lastSlice, releases, parks, slicesDriven, widestSpawnGap;
};
TrafficSeen gTrafficSeen[kCarObjectSlots];
bool gStoppedAtLimit;
bool gGaveUp;
bool gReplaying;

void note(const std::string &text) { std::fprintf(stderr, "tarvex-race: %s\n", text.c_str()); }

[[noreturn]] void fail(const std::string &text) {
    note(text);
    std::exit(1);
}

void printHash() {
    std::printf("hash %d %016llx\n", Sim_gTick, static_cast<unsigned long long>(SimHash_State()));
    gLastHashTick = Sim_gTick;
}

// ---- the fake clock ----

void advance() {
    for (int32_t i = 0; i < kTimerTicksPerInputTick; ++i)
        Sim_ClockTick();
}

// The frames of the local players' cars from the racing-line driver.
void driveTheLine() {
    for (int32_t p = 0; p < kInputLocalPlayers; ++p) {
        Input_gFrames[p] = InputFrame{};
        if (p < Cars_gPlayerCars.count && !gReplaying)
            Input_gFrames[p] = gLineDriver->frameFor(*Cars_gPlayerCars.cars[p]);
    }
}

void keepFrames() {
    for (int32_t p = 0; p < gOptions.players; ++p) {
        const InputFrame &f = Input_gFrames[p];
        std::fprintf(gScriptOut, "%s%d %d %d %d", p ? "  " : "", f.steer, f.throttle, f.brake, f.flags);
    }
    std::fputc('\n', gScriptOut);
}

void sampleInput() {
    Input_Sample();
    if (gOptions.driver == "script")
        for (int32_t p = 0; p < kInputLocalPlayers; ++p)
            Input_gFrames[p] = gScript.at(gInputTicks, p);
    else if (gLineDriver)
        driveTheLine();
    if (gScriptOut)
        keepFrames();
    ++gInputTicks;
    Input_PutTick();
}

// A lap line each time a racer's lap record closes a lap: its number and
// its ticks (the first from the start signal).
void noteLaps() {
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj &car = *Cars_gObjects.cars[i];
        if (!(car.kindFlags & kCarRacer))
            continue;
        for (; gLapsSeen[i] < car.lapIndex && gLapsSeen[i] < kCarLapRecords; ++gLapsSeen[i])
            std::printf("lap %d %s %d %d\n", car.objectNumber, car.tag, gLapsSeen[i] + 1, car.lapTimes[gLapsSeen[i]]);
    }
}

// Slices between two slices the short way round the ring.
int32_t sliceGap(int32_t a, int32_t b) {
    const int32_t n = std::max<int32_t>(BWorld_gSliceCount, 1);
    const int32_t d = ((a - b) % n + n) % n;
    return std::min(d, n - d);
}

// Counts each traffic car's returns to the road, its parkings and the
// slices it drove, and how far from the nearest player it came back.
void noteTraffic() {
    for (int32_t i = 0; i < std::min<int32_t>(Cars_gSecondAi.count, kCarObjectSlots); ++i) {
        const carObj &car = *Cars_gSecondAi.cars[i];
        TrafficSeen &seen = gTrafficSeen[i];
        const bool active = car.active != 0;
        if (active && !seen.active) {
            ++seen.releases;
            int32_t gap = INT32_MAX;
            for (int32_t p = 0; p < Cars_gPlayerCars.count; ++p)
                gap = std::min(gap, sliceGap(car.trackPos.slice, Cars_gPlayerCars.cars[p]->trackPos.slice));
            if (gap != INT32_MAX)
                seen.widestSpawnGap = std::max(seen.widestSpawnGap, gap);
        } else if (!active && seen.active) {
            ++seen.parks;
        } else if (active) {
            seen.slicesDriven += sliceGap(car.trackPos.slice, seen.lastSlice);
        }
        seen.active = active;
        seen.lastSlice = car.trackPos.slice;
    }
}

int32_t bestLap(const carObj &car) {
    int32_t best = 0;
    for (int32_t k = 0; k < std::min(car.lapIndex, kCarLapRecords); ++k)
        if (car.lapTimes[k] > 0 && (best == 0 || car.lapTimes[k] < best))
            best = car.lapTimes[k];
    return best;
}

void quitRace() {
    Sim_gQuit = 1;
    Sim_gRestart = 0;
}

// What the driver and the car are doing, for tuning the cars.
void trace() {
    for (int32_t p = 0; p < Cars_gRacers.count; ++p) {
        const carObj &c = *Cars_gRacers.cars[p];
        auto m = [](Fix16 v) { return v / 65536.0; };
        std::printf("trace %d car %d slice %d offset %.2f speed %.2f lateral %.2f gear %d rpm %d throttle %d brake %d "
                    "steer %d yaw %.3f slide %d slip %.2f skid %.1f/%.1f up %.2f air %d crash %d lock %d\n",
                    Sim_gTick, c.objectNumber, c.trackPos.slice, m(c.ai.lateralOffset), m(c.localVelocity.z),
                    m(c.localVelocity.x), c.gear, c.engineSpeed, c.throttle, c.brake, c.steering,
                    m(c.angularVelocity.y), c.slideState, m(c.lateralSlip), m(c.frontSkid), m(c.rearSkid),
                    m(c.normalDotUp), c.airborneCount, c.crashRespawn, c.lockedWheels);
        if (c.kindFlags & kCarComputer)
            std::printf("  ai %d target %.2f track %.2f offset %.2f/%.2f lane %d dir %d err %d scale %.3f\n",
                        c.objectNumber, m(c.ai.targetSpeed), m(c.ai.trackSpeed), m(c.ai.targetOffset),
                        m(c.ai.smoothedOffset), c.ai.lane, c.ai.driveDirection, c.ai.headingError, m(c.ai.speedScale));
    }
}

void afterTick() {
    ++gTicksSimulated;
    if (!gOptions.draw)
        Sim_gNoDraw = 1;  // the pass that ran a tick draws no frame
    noteLaps();
    noteTraffic();
    if (gOptions.traceEvery && Sim_gTick % gOptions.traceEvery == 0)
        trace();
    if (gOptions.hashEvery && Sim_gTick % gOptions.hashEvery == 0)
        printHash();
    if (Sim_gQuit)
        return;
    // A replay ends where its recording stopped, instead of starting over.
    if (gReplaying && (Replay_gState == kReplayDataEnded || Sim_gTick >= Replay_gWork.endTick))
        return quitRace();
    int32_t limit = gOptions.ticks ? gOptions.ticks : gOptions.maxTicks;
    if (Sim_gTick < limit)
        return;
    (gOptions.ticks ? gStoppedAtLimit : gGaveUp) = true;
    quitRace();
}

// The end of the race, while everything is still loaded: the last hash and
// the results.
void raceEnd() {
    if (gLastHashTick != Sim_gTick)
        printHash();
    // A race the runner stopped ends as one the player quits, once the
    // simulation is over (so that a race and its replay hash alike): the
    // cars that did not finish get their extrapolated times.
    if (gStoppedAtLimit || gReplaying || gGaveUp)
        Standings_FinalResults(kResultsAbandoned);
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj &car = *Cars_gObjects.cars[i];
        if (car.kindFlags & kCarTrackObject)
            std::printf("object %d %s slice %d\n", car.objectNumber, car.tag, car.trackPos.slice);
        else  // place: the race position the player sees; order: the car's place in the road order by slice
            std::printf("car %d %s place %d laps %d slice %d finish %d crashes %d best %d order %d\n", car.objectNumber,
                        car.tag, car.racePosition, car.laps, car.trackPos.slice, car.finishState, car.crashCount,
                        bestLap(car), car.racePlace + 1);
    }
    // The knockable objects the cars knocked over.
    int32_t knocked = 0;
    for (const auto &state : BWorld_gObjectStates)
        knocked += state[0] != 255;
    std::printf("knocked %d\n", knocked);
    for (int32_t i = 0; i < std::min<int32_t>(Cars_gSecondAi.count, kCarObjectSlots); ++i) {
        const TrafficSeen &seen = gTrafficSeen[i];
        std::printf("traffic %d %s releases %d parks %d slices %d spawn-gap %d\n", Cars_gSecondAi.cars[i]->objectNumber,
                    Cars_gSecondAi.cars[i]->tag, seen.releases, seen.parks, seen.slicesDriven, seen.widestSpawnGap);
    }
    // The standings: the racers by race position, with their race times
    // (finished, or extrapolated from how far they got) and best laps.
    for (int32_t pos = 1; pos <= kStandingsEntries; ++pos)
        for (int32_t i = 0; i < Cars_gRacers.count; ++i)
            if (const carObj &car = *Cars_gRacers.cars[i]; car.racePosition == pos)
                std::printf("result %d %d %d %d\n", pos, car.objectNumber, car.lapStart, bestLap(car));
}

const SimClockSource kFakeClock = {advance, sampleInput, afterTick, raceEnd};

// ---- the data set ----

// The demo data set the data builder keeps beside itself.
std::string demoData() {
    std::string error;
    const std::string folder = demodata::currentFolder(TARVEX_DATABUILD, error);
    if (folder.empty())
        fail(error);
    return folder;
}

// ---- the run's own per-user folder ----

// A folder under the system's temporary folder with the per-user
// subfolders, removed when the runner ends.
struct UserFolder {
    fs::path path;
    ~UserFolder() {
        std::error_code error;
        if (!path.empty())
            fs::remove_all(path, error);
    }
};
UserFolder gUserFolder;

void makeUserFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error)
        fail("no temporary folder for the run");
    for (int attempt = 0; attempt < 100 && gUserFolder.path.empty(); ++attempt) {
        fs::path candidate = base / ("tarvex-race-" + std::to_string(std::random_device{}()));
        if (fs::create_directory(candidate, error))
            gUserFolder.path = candidate;
    }
    if (gUserFolder.path.empty())
        fail("cannot make a folder for the run under " + base.string());
    for (const char *sub : {"config", "save", "stats/prh", "tmptrk"})
        fs::create_directories(gUserFolder.path / sub, error);
    Platform_gUserFolder = strdup((gUserFolder.path.string() + "/").c_str());
}

fs::path replayFile() { return gUserFolder.path / "tmptrk" / "replay.rpy"; }

void copyFile(const fs::path &from, const fs::path &to, const std::string &what) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        fail("cannot copy " + what + " " + from.string() + " to " + to.string() + ": " + error.message());
}

// ---- the settings the race is built from ----

void applyOptions() {
    FeSettings &s = Front_gSettings;
    const Options &o = gOptions;
    int32_t slot = -1;
    for (int32_t i = 0; i < 8 && slot < 0; ++i)
        if (Front_TrackNumber(i) == o.track)
            slot = i;
    if (slot < 0)
        fail("track " + std::to_string(o.track) + " is on no track slot");
    s.trackSlot = static_cast<uint8_t>(slot);
    s.gameMode = static_cast<uint8_t>(o.players - 1);
    s.raceType = 0;
    s.lapCount = static_cast<uint8_t>(o.laps);
    s.physicsMode = static_cast<uint8_t>(o.physics);
    s.raceSeed = static_cast<int16_t>(o.seed);
    s.trafficOff = o.traffic ? 0 : 1;
    s.reverseTrack = static_cast<uint8_t>(o.reverse);
    if (o.car >= 0)
        s.p1Car = static_cast<uint8_t>(o.car);
    if (o.car2 >= 0)
        s.p2Car = static_cast<uint8_t>(o.car2);
    s.detailLevel = static_cast<uint8_t>(o.detail);
    s.viewSize = static_cast<uint8_t>(o.viewSize);
    int32_t fullField = o.players == 2 ? 6 : 8 - o.players;
    if (o.opponents == 0 || o.opponents == 1)
        s.opponentField = static_cast<uint8_t>(o.opponents);
    else if (o.opponents == fullField)
        s.opponentField = 2;
    else
        fail("--opponents: the settings give 0, 1 or a full field of " + std::to_string(fullField));
    if (o.players == 2 && o.opponents == 1)
        fail("--opponents: two players on one screen race with no opponent or a full field");
}

// --driver ai: the computer drives the players' cars as it drives its own.
void computerDrivesPlayers(GameSetupData &setup) {
    for (int32_t i = 0; i < std::clamp(setup.carCount, 0, kSetupMaxCars); ++i)
        if (setup.players[i].driverKind == kDriverHuman)
            setup.players[i].driverKind = kDriverComputerPlayer;
}

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(racerunner::usage().c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    if (!racerunner::parseOptions(argc, argv, gOptions, error)) {
        std::fputs(racerunner::usage().c_str(), stderr);
        fail(error);
    }
    if (gOptions.driver == "script" && !racerunner::loadScript(gOptions.script, gScript, error))
        fail(error);
    racerunner::LineDriver lineDriver({gOptions.lineGrip, gOptions.lineBraking});
    if (gOptions.driver == "line")
        gLineDriver = &lineDriver;
    // Files named on the command line are taken from where the runner starts.
    for (std::string *file : {&gOptions.replayIn, &gOptions.replayOut, &gOptions.scriptOut})
        if (!file->empty())
            *file = fs::absolute(*file).string();
    const std::string data = gOptions.data.empty() ? demoData() : gOptions.data;
    std::error_code cwdError;
    fs::current_path(data, cwdError);
    if (cwdError)
        fail("cannot enter the data folder " + data);

    initmemory(1000, 10485760);
    if (!InstallText_Load())
        fail("no install.win in " + data);
    Front_DefaultSettings();
    applyOptions();
    if (gOptions.driver == "ai")
        GameSetup_gAdjust = computerDrivesPlayers;

    makeUserFolder();
    if (!gOptions.replayIn.empty()) {
        std::error_code missing;
        if (!fs::is_regular_file(gOptions.replayIn, missing))
            fail("cannot read the replay " + gOptions.replayIn);
        copyFile(gOptions.replayIn, replayFile(), "the replay");
        GameSetup_gData.gameMode = kReplayPlaying;
        gReplaying = true;
    }

    if (!gOptions.scriptOut.empty()) {
        gScriptOut = std::fopen(gOptions.scriptOut.c_str(), "w");
        if (!gScriptOut)
            fail("cannot write the script " + gOptions.scriptOut);
        std::fprintf(gScriptOut, "# steer throttle brake flags per player, one line per input tick\n");
    }
    Trvx_ConnectRaceView();
    RaceView_InstallOps();
    Sim_gClockSource = &kFakeClock;
    auto start = std::chrono::steady_clock::now();
    if (!Trvx_PlayRace()) {
        if (*Replay_LastRefusal())
            fail(std::string("the replay was refused: ") + Replay_LastRefusal());
        fail(std::string("the race set-up was refused: ") + GameSetup_LastRefusal());
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (gScriptOut && std::fclose(gScriptOut) != 0)
        fail("cannot write the script " + gOptions.scriptOut);
    if (!gOptions.replayOut.empty())
        copyFile(replayFile(), gOptions.replayOut, "the replay");
    std::printf("simulated %.3f wall %.3f\n", static_cast<double>(gTicksSimulated) / kTicksPerSecond, wall.count());
    if (gGaveUp)
        fail("the race did not end within " + std::to_string(gOptions.maxTicks) + " ticks");
    return 0;
}
