// The demo race as game main plays it.
#include "demorace.h"

#include <filesystem>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"

namespace testsupport {

namespace fs = std::filesystem;

DemoRace::DemoRace(const std::string &builder) {
    if (!copyDemoData(builder, data_.path()))
        return;
    for (const char *sub : {"config", "save", "stats/prh", "tmptrk"})
        fs::create_directories(fs::path(user_.path()) / sub);
    userFolder_ = user_.path() + "/";
    Platform_gUserFolder = userFolder_.data();
    ready_ = true;
}

DemoRace::~DemoRace() {
    Audio_CloseMusicStream();
    Sim_gClockSource = nullptr;
    Platform_gUserFolder = nullptr;
    RaceView_gBuilders = kRaceViewNoBuilders;
}

bool DemoRace::play(const SimClockSource &clock, uint8_t gameMode, int32_t (*mirrorOn)()) {
    if (!ready_)
        return false;
    ScopedCwd cwd(data_.path());
    // The music stream the last race reopened lives in the arena and owns a
    // reader thread: closed before the arena goes.
    Audio_CloseMusicStream();
    releasememory();
    Trvx_gPassStats = nullptr;  // the results block went with the arena
    if (initmemory(1000, 10485760) <= 0 || !InstallText_Load())
        return false;
    Front_DefaultSettings();
    Proj_BuildRecipTable();  // as game main does at start-up
    Trvx_ConnectRaceView();
    RaceView_InstallOps();
    return playNext(clock, gameMode, mirrorOn);
}

bool DemoRace::playNext(const SimClockSource &clock, uint8_t gameMode, int32_t (*mirrorOn)()) {
    if (!ready_)
        return false;
    ScopedCwd cwd(data_.path());
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    Front_gSettings.gameMode = gameMode;
    Front_gSettings.opponentField = 2;
    RaceView_gBuilders = kRaceViewGameBuilders;
    if (mirrorOn)
        RaceView_gBuilders.mirrorOn = mirrorOn;
    Trvx_ConnectRaceView();
    Sim_gClockSource = &clock;
    return Trvx_PlayRace() != 0;
}

bool DemoRace::replayLast(const SimClockSource &clock) {
    // What the replay menu does for the last race: the game mode says replay.
    if (!Replay_UseFile(""))
        return false;
    const bool played = playNext(clock, 0);
    GameSetup_gData.gameMode = 0;  // as the front end leaves a replay
    return played;
}

std::string DemoRace::refusal() const { return GameSetup_LastRefusal(); }

void advanceRaceClock() {
    for (int32_t i = 0; i < 16; ++i)
        Sim_ClockTick();
}

void sampleRaceInput() {
    Input_Sample();
    Input_PutTick();
}

bool openingFlightOver() {
    const int32_t views = Camera_gViews[0].lastView + 1;
    for (int32_t v = 0; v < views; ++v)
        if (Camera_GetMode(v) == kCameraModeOpening)
            return false;
    return true;
}

void quitRace() {
    Sim_gQuit = 1;
    Sim_gRestart = 0;
}

}  // namespace testsupport
