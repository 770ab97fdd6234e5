// tarvex-race: game main's race path with no window, no sound and no timer
// thread. The race loop runs on a fake clock that moves on whenever the
// loop waits, so a race runs as fast as the machine allows and the same
// set-up and inputs always give the same race. Prints the state hash at the
// ticks asked for and at the end, a result line per car and the simulated
// and wall time. Every run has a per-user folder of its own, so runs on one
// data set never share their replay or track copy.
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
size_t gInputTicks;
int64_t gTicksSimulated;
int32_t gLastHashTick = -1;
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

void sampleInput() {
    Input_Sample();
    if (gOptions.driver == "script")
        for (int32_t p = 0; p < kInputLocalPlayers; ++p)
            Input_gFrames[p] = gScript.at(gInputTicks, p);
    ++gInputTicks;
    Input_PutTick();
}

void quitRace() {
    Sim_gQuit = 1;
    Sim_gRestart = 0;
}

void afterTick() {
    ++gTicksSimulated;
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
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj &car = *Cars_gObjects.cars[i];
        std::printf("result %d %s place %d laps %d slice %d finish %d crashes %d\n", car.objectNumber, car.tag,
                    car.racePlace + 1, car.laps, car.trackPos.slice, car.finishState, car.crashCount);
    }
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

// Options that ask for modules not built yet.
void noteWhatIsNotBuilt() {
    if (gOptions.driver == "ai")
        note("--driver ai: the computer-driver model is not available yet");
    note("the cars' physics and the computer drivers are not available yet: the cars stand on the grid");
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
    // Files named on the command line are taken from where the runner starts.
    for (std::string *file : {&gOptions.replayIn, &gOptions.replayOut})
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
    noteWhatIsNotBuilt();

    makeUserFolder();
    if (!gOptions.replayIn.empty()) {
        std::error_code missing;
        if (!fs::is_regular_file(gOptions.replayIn, missing))
            fail("cannot read the replay " + gOptions.replayIn);
        copyFile(gOptions.replayIn, replayFile(), "the replay");
        GameSetup_gData.gameMode = kReplayPlaying;
        gReplaying = true;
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
    if (!gOptions.replayOut.empty())
        copyFile(replayFile(), gOptions.replayOut, "the replay");
    std::printf("simulated %.3f wall %.3f\n", static_cast<double>(gTicksSimulated) / kTicksPerSecond, wall.count());
    if (gGaveUp)
        fail("the race did not end within " + std::to_string(gOptions.maxTicks) + " ticks");
    return 0;
}
