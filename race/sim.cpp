// The race loop, the tick clock, the simulation tick and the pause flow.
#include "sim.h"

#include "ai.h"
#include "audio/audio.h"
#include "cars.h"
#include "collide.h"
#include "core/core.h"
#include "display/display.h"
#include "ffb.h"
#include "frontend/frontend.h"
#include "gamesetup.h"
#include "input.h"
#include "minfront.h"
#include "net/net.h"
#include "platform/platform.h"
#include "props.h"
#include "replay.h"
#include "simhash.h"
#include "simqueue.h"
#include "standings.h"
#include "trvx.h"

// Runs a race from load to unload on the main thread, with a timer callback or a clock source
// supplying the time. Sim_RaceInit builds the schedules and cars, Sim_RaceStart resets the state
// for a run, Sim_RaceLoop turns queued input frames into ticks until Sim_gQuit is set, and
// Sim_RaceEnd frees what was built. A loop pass handles keys first, then runs ticks or, when
// paused or held, just moves the camera, and then draws. The pause and replay code steer the loop
// through Sim_gPaused, Sim_gHold and Sim_gQuit.
RaceClock Sim_gClock;
const SimClockSource *Sim_gClockSource;
std::atomic<int32_t> Sim_gPaused;
std::atomic<int32_t> Sim_gHold;
int32_t Sim_gRestart;
int32_t Sim_gQuit;
int32_t Sim_gTickTarget;
int32_t Sim_gTicksRun;
int32_t Sim_gNoDraw;
int32_t Sim_gPauseInputAt;
int32_t Sim_gStarted;
int32_t Sim_gTick;
uint32_t Sim_gInputTick;
int32_t Sim_gHelpShown;
int32_t Sim_gCameraOnly;
uint8_t Sim_gCountdownStep;
Schedule *Sim_gSchedule32;
Schedule *Sim_gSchedule64;

namespace {

// Command bits of the race command mask.
constexpr int32_t kBitBack = 6;
constexpr int32_t kBitPauseAlt = 7;
constexpr int32_t kBitGamma = 9;
constexpr int32_t kBitCarDetail = 10;
constexpr int32_t kBitWeather = 11;
// Bits 10, 11 and 14 each carry two commands. They don't clash because runningKeys reads them only
// while unpaused and Sim_PausedKeys only while paused.
constexpr int32_t kBitHelp = 11;
constexpr int32_t kBitPauseHold = 13;
constexpr int32_t kBitOrbitLeft = 10;
constexpr int32_t kBitOrbitRight = 14;
constexpr int32_t kBitHorizonRing = 14;
constexpr int32_t kBitMirror = 17;
constexpr int32_t kBitHudPlayer1 = 18;
constexpr int32_t kBitHudPlayer2 = 19;
constexpr int32_t kBitEffects = 21;
constexpr int32_t kBitMusic = 22;
constexpr int32_t kBitCameraHeld1 = 23;
constexpr int32_t kBitCameraHeld2 = 25;

constexpr int32_t kScanLeftShift = 0x2A;
constexpr int32_t kScanRightShift = 0x36;

// The marks are 64 ticks apart, and the last one falls on the tick that sets Sim_gStarted. They
// must stay ascending, since Sim_Tick waits for one mark at a time.
constexpr int32_t kCountdownMarks[4] = {320, 384, 448, kStartTick};
constexpr int32_t kCountdownVolume = 127;
constexpr int32_t kCountdownExtra = 64;
constexpr int32_t kCountdownPan = 64;

constexpr int32_t kPauseEarliestTick = 32;
constexpr int32_t kPauseEarliestLiveTick = 320;
constexpr int32_t kKeysKeptFrames = 16;
// How long the loop waits for a tick clock that has not ticked yet.
constexpr uint32_t kFirstTickWaitMs = 1000;
constexpr int32_t kFakeClockStepsAtMost = 64;

bool Sim_gClockRegistered;
// The pause camera's rotation direction as saved by the hold mode.
int32_t Sim_gSavedOrbitDir;

bool live() { return GameSetup_gData.gameMode == 0 || GameSetup_gData.gameMode == 1; }
bool linked() { return GameSetup_gData.commMode >= kCommSerial; }
bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }
bool replayShown() { return GameSetup_gData.gameMode >= 2; }
bool shiftHeld() { return Keys_gDown[kScanLeftShift] || Keys_gDown[kScanRightShift]; }

void cameraTask(void *, ScheduleEntry *) { Camera_Update(); }

void afterTick() {
    if (Sim_gClockSource && Sim_gClockSource->afterTick)
        Sim_gClockSource->afterTick();
}

// One tick of the loop: a replay at a slower speed moves only the camera on
// some, at double speed runs two.
void runTick() {
    Sim_gCameraOnly = 0;
    if (Replay_gState != kReplayPlaying) {
        Sim_Tick();
        afterTick();
        return;
    }
    const int32_t speed = Replay_gViewer.speed;
    // Sim_gTicksRun counts these calls, not simulation ticks. At speed 0 only every fourth is due,
    // so over calls 0 to 7 Sim_gTick moves by 2, at calls 0 and 4; other speeds below normal use
    // every second call.
    const bool due = speed >= kReplayNormalSpeed || Sim_gTicksRun % (speed == 0 ? 4 : 2) == 0;
    if (!due) {
        Sim_gCameraOnly = 1;
        Camera_Update();
        return;
    }
    for (int32_t n = speed > kReplayNormalSpeed ? 2 : 1; n > 0; --n) {
        Sim_Tick();
        afterTick();
    }
}

// The recorded data has ended: the replay starts over, keeping its speed
// and camera.
void restartReplay() {
    Sfx_StopLoopSlots();
    Trvx_RestartRace();
    Replay_gState = kReplayPlaying;
    Sim_gNoDraw = 1;
    Sim_gFramesQueued.store(0, std::memory_order_release);
}

void wakeInput() {
    // A clock source samples the controls right here on the caller's thread; otherwise the input
    // thread is woken through its event, if there is one yet.
    if (Sim_gClockSource && Sim_gClockSource->inputStep) {
        Sim_gClockSource->inputStep();
        return;
    }
    EventHandle event = Input_gEvent.load(std::memory_order_acquire);
    if (event)
        eventset(event);
}

// The 64 Hz count is above 0 once the clock runs. A fake clock is stepped
// there; the timer gets a moment, so that a race loop entered right after
// the clock was registered does not take a clock that has not ticked yet for
// one that never will.
bool clockRunning() {
    if (Sim_gClockSource && Sim_gClockSource->idle) {
        for (int32_t i = 0; i < kFakeClockStepsAtMost && Sim_gClock.count64.load() <= 0; ++i)
            Sim_gClockSource->idle();
        return Sim_gClock.count64.load() > 0;
    }
    // The unsigned difference keeps the time limit right even when the millisecond counter wraps.
    uint32_t start = gettickms();
    while (Sim_gClock.count64.load() <= 0 && gettickms() - start < kFirstTickWaitMs) {
        polltasks(0);
        threadsleep(1);
    }
    return Sim_gClock.count64.load() > 0;
}

// Both flags are needed: one stops input, the other makes SimQueue_IsFull turn away remote
// players' frames on a network host.
void stopInput() {
    Sim_gInputStop.store(1, std::memory_order_release);
    SimQueue_gHold.store(1, std::memory_order_release);
}

void stepGamma() { FeScreen_StepGamma(shiftHeld() ? 1 : 0); }

void runningKeys() {
    if (Input_Button(kBitWeather, 1))
        Weather_Toggle(0);
    if (Input_Button(kBitCarDetail, 1))
        Render_ToggleCarDetail();
    if (Input_Button(kBitHorizonRing, 1))
        Hrzsku_ToggleRing();
    if (Input_Button(kBitHudPlayer1, 1))
        DashHud_CycleDisplay(0);
    if (Input_Button(kBitHudPlayer2, 1))
        DashHud_CycleDisplay(1);
    if (Input_Button(kBitMirror, 1))
        DashHud_ToggleMirror();
    if (Input_Button(kBitMusic, 1))
        Sfx_ToggleMusic();
    if (Input_Button(kBitEffects, 1))
        Sfx_ToggleEffects();
    if (Input_Button(kBitGamma, 1))
        stepGamma();
    if (!replayShown()) {
        if (Controls_CameraPressed(0))
            Camera_NextMode(0);
        if (splitScreen() && Controls_CameraPressed(1))
            Camera_NextMode(1);
    }
    Camera_gButtonHeld[0] = Input_Button(kBitCameraHeld1, 0);
    if (splitScreen())
        Camera_gButtonHeld[1] = Input_Button(kBitCameraHeld2, 0);
}

bool replayRuns() { return Replay_gState >= kReplayPlaying; }

// The viewer panel's requests become the loop's quit and hold.
void replayControls() {
    if (!Replay_ViewerControls())
        return;
    // The old hold state is taken before it is overwritten, because the sound calls below belong
    // to the change and not to the state. Leaving while held silences the sound instead of
    // bringing the volume back.
    const bool wasHeld = Sim_gHold != 0, hold = Replay_gViewer.hold != 0;
    Sim_gQuit = Replay_gViewer.leave;
    Sim_gHold = hold ? 1 : 0;
    if (Sim_gQuit && wasHeld) {
        Sfx_SilenceAll();
    } else if (hold && !wasHeld) {
        Camera_Update();
        Sfx_MuteAll();
    } else if (!hold && wasHeld) {
        Sfx_RestoreVolume();
    }
}

// The keys of input frame Sim_gInputTick.
void handleKeys() {
    // The order matters within one input frame. Replay controls come first, so a replay being left
    // can't open the pause menu. The paused flag is tested again after the pause code, so a resume
    // lets the running keys act in the same frame.
    if (!linked())
        RaceView_ToggleAltCamera();
    if (replayRuns() && !Sim_gPaused)
        replayControls();
    if (!Sim_gQuit) {
        if (Sim_gPaused)
            Sim_PauseActions();
        else
            Sim_CheckPause(1);
    }
    if (!Sim_gPaused) {
        runningKeys();
        return;
    }
    if (Input_Button(kBitGamma, 1))
        stepGamma();
    if (!linked())
        Sim_PausedKeys();
}

// The state a race (re)starts from.
void clearRaceState() {
    // Sim_gRestart is left out on purpose of this list's callers: Sim_RaceInit sets it separately,
    // and Sim_RaceStart leaves it as it is.
    Sim_gQuit = Sim_gTickTarget = Sim_gTicksRun = Sim_gStarted = Sim_gTick = 0;
    Sim_gPaused = 0;
    Sim_gHold = 0;
    Sim_gCountdownStep = 0;
}

void leavePauseScreen() {
    FeScreen_Close();
    DashHud_ResetElements();
}

void blackFrame() {
    hw3dsetbuffer(2);
    hw3dsetstate(4, 0);
    hw3dclear();
    hw3dswap();
}

}  // namespace

void Sim_StartClock() {
    // The time since load restarts on every call, while the other counts are zeroed only when the
    // clock is not yet registered. They are zeroed before the callback is added, since it may tick
    // on another thread at once.
    Sim_gClock.sinceLoad.store(0);
    if (Sim_gClockRegistered)
        return;
    Sim_gClock.count128.store(0);
    Sim_gClock.count64.store(0);
    Sim_gClock.count32.store(0);
    Input_gTick.store(0, std::memory_order_release);
    // With a clock source no timer callback is added; the source calls Sim_ClockTick itself. The
    // registered flag is set either way.
    if (!Sim_gClockSource)
        addtimercallback(Sim_ClockTick);
    Sim_gClockRegistered = true;
}

void Sim_StopClock() {
    if (!Sim_gClockRegistered)
        return;
    removetimercallback(Sim_ClockTick);
    Sim_gClockRegistered = false;
}

void Sim_ClockTick() {
    Sim_gClock.sinceLoad.fetch_add(1);
    // fetch_add returns the old value, so an even result means the count is now odd. Four calls
    // from zero leave count128 at 4, count64 at 2 and count32 at 1, with one wake of the input.
    if (Sim_gClock.count128.fetch_add(1) % 2 == 0)
        return;  // the count just became odd
    if (Sim_gClock.count64.fetch_add(1) % 2 == 0)
        return;
    Sim_gClock.count32.fetch_add(1);
    wakeInput();
}

void Sim_RaceInit() {
    Sim_gRestart = 1;
    clearRaceState();
    // The schedules must exist before anything is inserted, so they are created ahead of the car
    // and AI set-up.
    Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
    Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
    Schedule_Insert(Sim_gSchedule32, Cars_RacePass, nullptr, 8);
    GameSetup_SeedRandom(GameSetup_gData.randomSeed);
    Ai_LoadRaceData();
    Ai_RaceInit();
    R3DCar_Init();
    CarIO_AllocPixMap();
    Cars_Create();
    Loading_DrawProgress(8);
    Loading_DrawProgress(9);
    Loading_DrawProgress(10);
    Sfx_ResetRace();
    // Key 100 puts the camera behind the entries with lower keys, so it sees what they did in the
    // same tick.
    Schedule_Insert(Sim_gSchedule64, cameraTask, nullptr, 100);
    Ffb_RaceStart();
    Cars_FreeArchive();
}

void Sim_RaceStart() {
    clearRaceState();
    // Seeding again at every start gives a restart the same random sequence as long as randomSeed
    // is unchanged.
    GameSetup_SeedRandom(GameSetup_gData.randomSeed);
    R3DCar_ResetCounters();
    Cars_ResetAll();
    Ai_RaceStart();
    Standings_RaceStart();
    RaceView_ResetRace();
    Ffb_ActuatorsOn();
    Sim_gInputTick = Input_gTick.load(std::memory_order_acquire);
}

void Sim_RaceLoop() {
    polltasks(0);
    if (!clockRunning())
        platformExitProcess(1);
    Sim_gInputTick = Input_gTick.load(std::memory_order_acquire);
    releasewindow();
    zqInput_ReadMouse(nullptr, nullptr, nullptr);

    bool firstPass = true;
    int32_t lastCount64 = 0, lastBase = 0;
    while (!Sim_gQuit) {
        polltasks(0);
        // Two ticks per frame every needed player has; one more when real
        // time has run ahead of the frames.
        int32_t base = 2 * Sim_gFramesQueued.load(std::memory_order_acquire);
        int32_t count64 = Sim_gClock.count64.load();
        Sim_gTickTarget = base;
        // The extra tick needs no new frame: base is even, so base + 1 is the second tick of a
        // frame already taken. The first pass has no earlier counts to compare with and skips
        // this.
        if (!firstPass && count64 - lastCount64 > base - lastBase)
            ++Sim_gTickTarget;
        firstPass = false;
        lastCount64 = count64;
        lastBase = base;
        Sim_gNoDraw = 0;

        // After a long stall the handler jumps to the newest input frame instead of working
        // through old ones. The signed difference keeps this comparison and the next right when
        // the tick counter wraps.
        if (static_cast<int32_t>(Input_gTick.load(std::memory_order_acquire) - Sim_gInputTick) > kKeysKeptFrames)
            Sim_gInputTick = Input_gTick.load(std::memory_order_acquire);
        while (static_cast<int32_t>(Sim_gInputTick - Input_gTick.load(std::memory_order_acquire)) <= 0 && !Sim_gQuit) {
            handleKeys();
            ++Sim_gInputTick;
        }

        bool ticked = false;
        if (Sim_gPaused || Sim_gHold || Sim_gQuit) {
            Camera_Update();
        } else {
            // The target is already passed, so no tick will run and the picture would not change;
            // drawing is skipped.
            if (Sim_gTickTarget < Sim_gTicksRun)
                Sim_gNoDraw = 1;
            while (Sim_gTicksRun <= Sim_gTickTarget) {
                // No keys are polled here, but NetSync is still asked, so a pause it reports takes
                // effect between two ticks.
                if (Sim_CheckPause(0))
                    break;
                // One input frame serves two ticks, so it is taken on the even one: ticks 6 and 7
                // both use frame 3.
                if (Sim_gTicksRun % 2 == 0)
                    SimQueue_Consume(Sim_gTicksRun / 2);
                if (Replay_gState == kReplayDataEnded) {
                    // A replay that is being left ends here instead.
                    if (!Sim_gQuit) {
                        restartReplay();
                        firstPass = true;
                    }
                    break;
                }
                runTick();
                ++Sim_gTicksRun;
                ticked = true;
            }
        }
        if (!Sim_gNoDraw)
            RaceView_DrawFrame(Sim_gPaused);

        if (GameSetup_gData.commMode == kCommNetwork && live() && GameSetup_gData.localPlayer == 0)
            DropDeadPlayers();
        // A lost link, or a replay in the zero-controls state past its end tick, ends the race as
        // abandoned. Input is stopped only for a live race, as a replay doesn't fill the queues.
        if (Packet_gLinkLost.load() || (Replay_gState == kReplayZeroControls && Sim_gTick > kReplayEndsAfterTick)) {
            if (live())
                stopInput();
            Standings_FinalResults(kResultsAbandoned);
            Sim_gQuit = 1;
        }
        // A source's time moves only when a pass ran no tick, so frames already queued are used up
        // before new ones are made.
        if (!ticked && !Sim_gQuit && Sim_gClockSource && Sim_gClockSource->idle)
            Sim_gClockSource->idle();
    }
    if (live())
        stopInput();
    if (Sim_gClockSource && Sim_gClockSource->loopEnd)
        Sim_gClockSource->loopEnd();
}

void Sim_Tick() {
    if (!Sim_gStarted) {
        // The step is both the index of the next mark and the sound number, so each sound plays
        // once: step 0 at tick 320, step 3 at tick 512.
        if (Sim_gCountdownStep < 4 && Sim_gTick == kCountdownMarks[Sim_gCountdownStep]) {
            Sfx_Play(Sfx_gBankHandles[kSfxCountdownBank], Sim_gCountdownStep, Audio_gSurround ? 0 : kCountdownPan,
                     kCountdownVolume, kCountdownExtra);
            ++Sim_gCountdownStep;
        }
        if (Sim_gTick == kStartTick)
            Sim_gStarted = 1;
    }
    // The collision list and standings are reset before the schedules run, so the callbacks start
    // each tick from a fresh state.
    Collide_ResetList();
    Standings_Reset();
    // On even ticks the 32 Hz schedule runs before the 64 Hz one. The later test comes after the
    // increment, so car sound is updated on the other ticks: tick 6 runs Sc32, tick 7 updates the
    // sound.
    if (Sim_gTick % 2 == 0) {
        polltasks(0);
        Schedule_Run(Sim_gSchedule32);
        Standings_FinishTest();
    }
    Schedule_Run(Sim_gSchedule64);
    ++Sim_gTick;
    BWorld_EndFalls();
    if (Sim_gTick % 2 == 0)
        CarSnd_Update();
    Standings_Update();
}

int32_t Sim_CheckPause(int32_t poll) {
    // No pause opens while a restart is flagged or too early in the race; a live race must have
    // reached tick 320, where the countdown begins.
    if (Sim_gRestart || Sim_gTick < kPauseEarliestTick || (live() && Sim_gTick < kPauseEarliestLiveTick))
        return 0;
    int32_t keys = poll && (Input_Button(kBitBack, 1) || Input_Button(kBitPauseAlt, 1)) ? 1 : 0;
    if (!NetSync_CheckPause(keys))
        return 0;
    FeScreen_Open(0, 0);
    // The menu ignores input for half a second, or a full second when linked, so the key that
    // opened it isn't taken as a choice.
    Sim_gPauseInputAt = Sim_gClock.count32.load() + (linked() ? 32 : 16);
    Sfx_MuteAll();
    Sim_gInputStop.store(1, std::memory_order_release);
    Sim_gPaused = 1;
    Ffb_Pause();
    return 1;
}

void Sim_PauseActions() {
    // An open help overlay blocks the menu. As handleKeys calls this before Sim_PausedKeys, the
    // press that closes the overlay doesn't also reach the menu in that frame.
    if (Sim_gClock.count32.load() < Sim_gPauseInputAt || Sim_gHelpShown)
        return;
    switch (NetSync_PauseAgree(MinFront_Input())) {
    case kPauseResume:
        leavePauseScreen();
        // A replay that is still held by its viewer stays muted after the menu closes.
        if (!Sim_gHold)
            Sfx_RestoreVolume();
        Sim_gInputStop.store(0, std::memory_order_release);
        Sim_gPaused = 0;
        Ffb_Continue();
        break;
    case kPauseRestart:
        leavePauseScreen();
        Sfx_ResetForRestart();
        Sim_gPaused = 0;
        Sim_gQuit = 1;
        // Restart and quit both leave the loop through Sim_gQuit; Sim_gRestart tells them apart, 1
        // here and 0 for a quit race.
        Sim_gRestart = 1;
        Ffb_EndRaceEffects();
        break;
    case kPauseQuitRace:
        leavePauseScreen();
        Sfx_SilenceAll();
        Sim_gPaused = 0;
        Sim_gRestart = 0;
        Sim_gQuit = 1;
        Ffb_EndRaceEffects();
        Standings_FinalResults(kResultsAbandoned);
        break;
    case kPauseQuitGame:
        Sfx_SilenceAll();
        blackFrame();
        Ffb_EndRaceEffects();
        Sfx_EndRace();
        Audio_StopMusic();
        Trvx_RaceUnload();
        closeasyncreader();
        Trvx_Quit();
    default: break;
    }
}

void Sim_PausedKeys() {
    if (!Sim_gHelpShown) {
        if (Input_Button(kBitHelp, 1))
            Sim_gHelpShown = 1;
    } else if (Input_Button(kBitHelp, 1) || Input_Button(kBitBack, 1)) {
        Sim_gHelpShown = 0;
    }
    // Holding saves the direction and releasing the hold restores it. A rotation of 1 is saved as
    // 1 and becomes 0 in the last branch below.
    if (Input_Button(kBitPauseHold, 1)) {
        Camera_gOrbitHold = !Camera_gOrbitHold;
        if (Camera_gOrbitHold)
            Sim_gSavedOrbitDir = Camera_gOrbitDir;
        else
            Camera_gOrbitDir = Sim_gSavedOrbitDir;
    }
    // An orbit key turns the camera even during a hold and also replaces the saved direction.
    // After left is let go the hold sets 0 again, and ending the hold continues with -1.
    if (Input_Button(kBitOrbitLeft, 0))
        Camera_gOrbitDir = Sim_gSavedOrbitDir = -1;
    else if (Input_Button(kBitOrbitRight, 0))
        Camera_gOrbitDir = Sim_gSavedOrbitDir = 1;
    else if (Camera_gOrbitHold)
        Camera_gOrbitDir = 0;
}

void Sim_RaceEnd() {
    Ffb_ActuatorsOff();
    SimQueue_Stop();
    // The callbacks are removed while the schedules still exist, and the cars are freed before the
    // schedules; the pointers are cleared last so that nothing keeps a freed list.
    Schedule_Remove(Sim_gSchedule64, cameraTask, nullptr);
    Schedule_Remove(Sim_gSchedule32, Cars_RacePass, nullptr);
    Ai_RaceEnd();
    Cars_Free();
    R3DCar_FreeAll();
    CarIO_FreePixMap();
    Schedule_Free(Sim_gSchedule32);
    Schedule_Free(Sim_gSchedule64);
    Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
    DashHud_SaveConfig();
    Sim_StoreOptions();
}

void Sim_StoreOptions() {
    GameSetupData &setup = GameSetup_gData;
    FeSettings &settings = Front_gSettings;
    // Values go from the renderer into the set-up and from there into the settings, narrowed to a
    // byte each, before the configuration is saved.
    setup.viewSize = Render_GetViewSize();
    setup.screenShift = Render_GetScreenShift();
    setup.horizonRingOff = Hrzsku_gRingOff;
    settings.viewSize = static_cast<uint8_t>(setup.viewSize);
    settings.screenShift = static_cast<uint8_t>(setup.screenShift);
    settings.detailLevel = static_cast<uint8_t>(setup.drawDistance);
    settings.carDetailOff = static_cast<uint8_t>(setup.carDetail);
    settings.skyRingOff = static_cast<uint8_t>(setup.horizonRingOff);
    Front_SaveConfig();
}

void Sim_HashState(SimHash *hash) {
    // The loop's own counters, such as Sim_gTicksRun and Sim_gTickTarget, stay out because they
    // follow the pace of the loop.
    SimHash_Add32(hash, Sim_gTick);
    SimHash_Add32(hash, Sim_gStarted);
    SimHash_Add32(hash, Sim_gCountdownStep);
}
