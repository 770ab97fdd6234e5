// Game main: start-up of every subsystem, the front end and race loop, and
// the shutdown.
#include "trvx.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "audio/audio.h"
#include "bworld.h"
#include "bworldchunks.h"
#include "bworldview.h"
#include "cars.h"
#include "core/core.h"
#include "display/display.h"
#include "ffb.h"
#include "frontend/frontend.h"
#include "input.h"
#include "minfront.h"
#include "net/net.h"
#include "platform/platform.h"
#include "props.h"
#include "replay.h"
#include "sim.h"
#include "simqueue.h"

// Runs the whole game from start-up to process end. Trvx_Main starts the subsystems, then
// alternates between the front end and Trvx_PlayRace, which loads a race, runs it through
// runRace() and unloads it. Control goes back to the front end after a refused load, and after a
// finished race unless another is asked for at once. Start-up and shutdown depend on their order,
// because later steps use what earlier ones set up. The results block outlives the race that
// filled it, while the effects file is held only during loading.
void *Trvx_gPassStats;

namespace {

constexpr uint32_t kWmPowerBroadcast = 0x218;
constexpr int32_t kGameTickRate = 128;
constexpr int32_t kAsyncRequestSlots = 20;
constexpr int32_t kInputThreadLevel = 1;
constexpr int32_t kRaceMusicRingKb = 100;
constexpr int32_t kFrontEndMusicRingKb = 300;
constexpr size_t kPathSize = 260;

// Render states of the 3D device the start-up sets.
constexpr int32_t kStateCull = 2;
constexpr int32_t kStateClearColour = 4;
constexpr int32_t kStateDepthTest = 10;

// The race effects shape file, from its load until the race display has
// taken what it needs.
void *Trvx_gFxText;

// One black frame before the shutdown.
void clearScreenOnce() {
    hw3dsetbuffer(2);
    hw3dsetstate(kStateClearColour, 0);
    hw3dclear();
    hw3dswap();
}

void settingsPath(char (&path)[kPathSize], const char *name) {
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallSettingsFolder), name);
}

// The race proper: (re)starts until no restart is asked for.
void runRace() {
    // The flag must be set on entry or no race runs. It is cleared before the loop starts, so a
    // restart asked for during Sim_RaceLoop brings another pass.
    while (Sim_gRestart) {
        Sim_gRestart = 0;
        Trvx_RestartRace();
        if (Sfx_gRaceMusicVolume != 0) {
            Audio_StartRaceMusic(GameSetup_gData.track, Sfx_gRaceMusicVolume);
            MinFront_gMusicStarted = 1;
        } else {
            MinFront_gMusicStarted = 0;
        }
        polltasks(0);
        if (GameSetup_gData.commMode > kCommSplitScreen) {
            Packet_Sync(5120, 19);
            Packet_Sync(2560, 20);
        }
        SimQueue_Reset();
        Sim_RaceLoop();
    }
}

constexpr int32_t kResultCars = 12;

// The results copy of a real race's cars, for the front end's results
// screens; the block is kept from race to race.
void keepResults() {
    // Allocated on first use, and again after releasePassStats() has set the pointer to null.
    // Races with a non-zero game mode get the block too but leave its contents alone.
    if (!Trvx_gPassStats) {
        DEBUG_SOURCE();
        Trvx_gPassStats = allocmem("passtats", kResultCars * static_cast<int32_t>(sizeof(carObj)), MEM_FROMTOP);
        if (!Trvx_gPassStats)
            FATALERROR("Trvx_RaceUnload: no memory for the results");
    }
    if (GameSetup_gData.gameMode != 0)
        return;
    auto *copies = static_cast<carObj *>(Trvx_gPassStats);
    // Bounded by the block's 12 entries and by the cars that exist; entries from n on keep what
    // they held.
    const int32_t n = std::min({GameSetup_gData.carCount, kResultCars, Cars_gObjects.count});
    for (int32_t i = 0; i < n; ++i)
        Cars_CopyForResults(*Cars_gObjects.cars[i], copies[i]);
}

void releasePassStats() {
    if (Trvx_gPassStats)
        freemem(Trvx_gPassStats);
    Trvx_gPassStats = nullptr;
}

}  // namespace

void Trvx_Main() {
    Platform_GameStartup();
    Loading_NoteFreeMemory();
    Trvx_ConnectRaceView();
    RaceView_InstallOps();
    // Start-up is complete: fatal messages no longer carry the location.
    Debug_gShowSource = 0;
    int32_t raceAgain = 0;
    for (;;) {
        // A raceAgain of 1 goes straight into the next race; any other value passes through the
        // front end, whose zero answer ends the game.
        if (raceAgain != 1 && !Front_Enter())
            break;
        if (!Trvx_PlayRace()) {
            // A refused replay leaves the replay menu's choice behind.
            if (Front_gReplayViewing == 1) {
                Front_gReplayViewing = 0;
                GameSetup_gData.gameMode = 0;
            }
            // Forces a pass through the front end, so a refused set-up is not tried again
            // unchanged.
            raceAgain = 0;
            continue;
        }
        Audio_gAltMusicSet = Audio_gAltMusicSet == 0 ? 1 : 0;
        if (Front_gReplayViewing == 1) {
            Front_gReplayViewing = 0;
            GameSetup_gData.gameMode = 0;
            releasePassStats();
            raceAgain = 0;
        } else {
            raceAgain = Front_EnterAfterRace();
        }
    }
    clearScreenOnce();
    closeasyncreader();
    Audio_DeleteTempMusic();
    Platform_GameShutdown();
}

void Trvx_ConnectRaceView() {
    RaceViewBuilders &b = RaceView_gBuilders;
    b.auxButton = Input_AuxButton;
    b.openPauseMenu = MinFront_Open;
    b.drawPauseMenu = MinFront_Draw;
    // The help overlay takes the pause menu's place while it is shown.
    b.pauseMenuHidden = [] { return Sim_gHelpShown; };
    b.updateWorldView = BWorld_UpdateView;
    b.drawWorld = BWorld_DrawView;
    b.endWorldFrame = BWorld_EndFrame;
    b.setDetailLevel = BWorld_SetDetailLevel;
    b.buildSplineTables = Replay_BuildSplineTables;
    Weather_gPlaySound = CarSnd_WeatherSound;
}

int32_t Trvx_PlayRace() {
    // The pointer returned by the fill replaces the first one, and Trvx_RaceLoad takes it over.
    FeDataStream *stream = MinFront_NewDataStream();
    stream = Front_FillDataStream(stream);
    // A refusal returns before the front end's screen is closed and before the music stream is
    // touched, so nothing has to be restored.
    if (!Trvx_RaceLoad(stream))
        return 0;
    FeScreen_Close();
    runRace();
    hw3dsetstate(kStateClearColour, 0);
    FeScreen_Open(1, 1);
    Sfx_EndRace();
    Audio_StopMusic();
    Trvx_RaceUnload();
    // Swaps the 100 KB music ring of the race for the front end's 300 KB one; Trvx_RaceLoad does
    // the reverse.
    Audio_CloseMusicStream();
    Audio_OpenMusicStream(kFrontEndMusicRingKb);
    return 1;
}

int32_t Trvx_RaceLoad(FeDataStream *stream) {
    // Both refusals come before the first load, so returning 0 leaves no race data to free.
    if (!GameSetup_Apply(stream)) {
        std::fprintf(stderr, "Race set-up refused: %s\n", GameSetup_LastRefusal());
        return 0;
    }
    if (!Replay_LoadForRace()) {
        std::fprintf(stderr, "Replay refused: %s\n", Replay_LastRefusal());
        return 0;
    }
    Loading_ShowSlides(0);
    Props_Load();
    Palette_Init();
    BWorld_LoadArtFile();
    if (GameSetup_gData.commMode == kCommSplitScreen)
        Loading_ShowSlides(1);
    Trvx_LoadFxText();
    Cars_LoadArchive();
    Cars_LoadArt();
    Hud_OpenArchive();
    Hrzsku_Load();
    Loading_ShowSlides(2);
    Loading_DrawProgress(1);
    Loading_DrawProgress(2);
    Audio_CloseMusicStream();
    Audio_OpenMusicStream(kRaceMusicRingKb);
    Sim_StartClock();
    Sfx_LoadRaceBanks();
    RaceView_LoadRace();
    // The art pointer points into the effects file, so it is cleared before the file is freed.
    // RaceView_LoadRace has to run before this.
    Texture_gRaceArt = nullptr;
    freemem(Trvx_gFxText);
    Trvx_gFxText = nullptr;
    Hud_CloseArchive();
    Loading_DrawProgress(4);
    BWorld_LoadTrack();
    Loading_DrawProgress(6);
    Horizon_Init();
    Loading_DrawProgress(7);
    Sim_RaceInit();
    RaceView_Open();
    Hud_InitMap();
    freeinversetable();
    if (GameSetup_gData.commMode > kCommSplitScreen)
        NetSync_WaitScreen();
    SimQueue_Start();
    return 1;
}

void Trvx_RaceUnload() {
    RaceView_Close();
    // Reads the live car objects, so it stays ahead of Sim_RaceEnd.
    keepResults();
    Replay_SaveAtRaceEnd();
    Sim_StopClock();
    Sim_RaceEnd();
    Horizon_Free();
    BWorld_UnloadTrack();
}

void Trvx_RestartRace() {
    Replay_Reset();
    Sim_RaceStart();
    BWorld_ResetTrack();
    Camera_Init();
    CarSnd_Reset();
}

void Trvx_LoadFxText() {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%sfxtext.fsh", InstallText_Line(kInstallRaceArtFolder));
    DEBUG_SOURCE();
    // Trvx_gFxText owns the block and Trvx_RaceLoad frees it; Texture_gRaceArt only borrows it.
    Trvx_gFxText = loadfilea(path, 0);
    if (!Trvx_gFxText)
        FATALERROR("Trvx_LoadFxText: CANNOT LOAD %s", path);
    // The display modules take their effect, HUD and pause textures from it.
    Texture_gRaceArt = static_cast<const ShapeFile *>(Trvx_gFxText);
}

void Trvx_Quit() { Platform_GameShutdown(); }

void Trvx_IncrementLetters(char *text) {
    // Needs three writable bytes and does not stop at a terminator: "ABC" becomes "BCD".
    for (int32_t i = 0; i < 3; ++i)
        ++text[i];
}

void Platform_GameStartup() {
    // Comes first, as the arena has to exist before a subsystem allocates from it.
    initmemory(1000, 10485760);  // 1,000 block headers, an arena of at most 10 MB
    Raster_gScreenWidth = 640;
    Raster_gScreenHeight = 480;
    Raster_gScreenDepth = 16;
    initsystem();
    setmessagehandler(kWmPowerBroadcast, Platform_DenySuspend);
    // Leaves without Platform_GameShutdown, since sound, input and the install texts have not been
    // started yet.
    if (!Raster_gScreenOpen)
        platformExitProcess(0);
    setemergencyquit(0);
    starttimer(kGameTickRate);
    Timer_gRate = kGameTickRate;
    // Has to precede Platform_LoadGamma, which builds its path from the settings folder line.
    InstallText_Load();
    Platform_LoadGamma();
    initasyncreader(kAsyncRequestSlots);
    zqInput_Init();
    Front_LoadConfig();
    Audio_InitSound();
    Audio_OpenFrontEndMusicStream();
    Packet_ResetState(1);
    // Started after zqInput_Init; the shutdown kills the thread before it calls zqInput_Shutdown.
    threadcreate(Input_ThreadMain, 0, kInputThreadLevel, &Input_gThread);
    Controls_LoadJoyCalibration();
    FeScreen_Open(1, 1);
    rastChromakeyMode(0);
    hw3dclear();
    hw3dsetstate(kStateDepthTest, 2);
    hw3dsetstate(kStateCull, 0);
    Proj_BuildRecipTable();
}

void Platform_GameShutdown() {
    // Saved while the install texts are still loaded, because settingsPath() reads the folder from
    // them.
    Platform_SaveGamma();
    Controls_FreeJoyCalibration();
    Audio_CloseMusicStream();
    Audio_ShutdownSound();
    InstallText_Free();
    threadkill(&Input_gThread);
    Ffb_Shutdown();
    zqInput_Shutdown();
    hw3dshutdown();
    platformExitProcess(0);
}

int32_t Platform_DenySuspend(DisplayObject *, void *, uint32_t, uint32_t wParam, int32_t, int32_t *) {
    // wParam is unsigned, so the test matches 0 and 1 only; a code such as 4 gets 1.
    return wParam <= 1 ? kDenySuspendAnswer : 1;
}

namespace {

constexpr int32_t kLowestGammaBits = 0x3F800000;  // 1.0
constexpr int32_t kHighestGammaBits = 0x40133333;  // 2.3

}  // namespace

void Platform_LoadGamma() {
    char path[kPathSize];
    settingsPath(path, "platcfg.dat");
    Platform_LoadGammaFile(path, &FeScreen_gGamma);
}

void Platform_SaveGamma() {
    char path[kPathSize];
    settingsPath(path, "platcfg.dat");
    Platform_SaveGammaFile(path, FeScreen_gGamma);
}

void Platform_LoadGammaFile(const char *path, float *gamma) {
    OsHandle file = platformCreateFile(path, OsAccessRead, OsShareRead, nullptr, OsCreation::OpenExisting, OsAttrNormal,
                                       OsInvalidHandle);
    if (file == OsInvalidHandle)
        return;
    uint8_t bytes[4];
    uint32_t got = 0;
    bool read = osReadFile(file, bytes, sizeof bytes, &got) && got == sizeof bytes;
    // Closed before the result is tested, so a failed read does not leak the handle.
    osCloseHandle(file);
    if (!read)
        return;
    int32_t bits = static_cast<int32_t>(loadle32(bytes));
    // Positive floats sort like their bit patterns, so integer compares are enough: 1.5 is
    // 0x3FC00000 and passes. Negative values turn into negative integers, and infinities and NaNs
    // lie above the upper limit or below zero, so all of them are refused.
    if (bits < kLowestGammaBits || bits > kHighestGammaBits)
        return;
    *gamma = std::bit_cast<float>(bits);
}

bool Platform_SaveGammaFile(const char *path, float gamma) {
    OsHandle file =
        platformCreateFile(path, OsAccessWrite, 0, nullptr, OsCreation::CreateAlways, OsAttrNormal, OsInvalidHandle);
    if (file == OsInvalidHandle)
        return false;
    uint32_t bits = std::bit_cast<uint32_t>(gamma);
    // Shifts fix the byte order whatever the host's: 1.5 is stored as 00 00 C0 3F.
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    uint32_t written = 0;
    bool ok = osWriteFile(file, bytes, sizeof bytes, &written) && written == sizeof bytes;
    // The close stands first so that a failed write cannot skip it, and its own failure counts as
    // well. A file left short is ignored by Platform_LoadGammaFile.
    return osCloseHandle(file) && ok;
}
