// The race loop on the main thread, the tick clock that paces it, the
// simulation tick with its countdown and schedules, and the pause flow.
#pragma once

#include <atomic>
#include <cstdint>

#include "schedule.h"

// The tick clock, counted on the timer thread (or by a fake clock on the
// caller's thread); the main thread reads it.
struct RaceClock {
    std::atomic<int32_t> count128;  // +1 every timer tick
    std::atomic<int32_t> count64;  // +1 on even values of the 128 Hz count
    std::atomic<int32_t> count32;  // +1 on even values of the 64 Hz count; wakes the input thread
    std::atomic<int32_t> sinceLoad;  // timer ticks since race load
};
extern RaceClock Sim_gClock;

// What drives the race loop's time. With no source (the game) the tick
// timer counts and the input thread samples. A source (headless runs and
// tests) advances time on demand, so a race runs as fast as the machine
// allows and the same inputs give the same race.
struct SimClockSource {
    // The loop could run no tick in a pass: move time on (typically four
    // Sim_ClockTick calls, one input frame).
    void (*idle)();
    // A 32 Hz step of the clock: sample the controls and queue the frames,
    // on the thread that called Sim_ClockTick.
    void (*inputStep)();
    // After every simulation tick (may be null): observers such as hashes.
    void (*afterTick)();
    // When the race loop returns, before anything is unloaded (may be null).
    void (*loopEnd)();
};
extern const SimClockSource *Sim_gClockSource;

// Read by the input thread as well.
extern std::atomic<int32_t> Sim_gPaused;  // the pause menu is open
extern std::atomic<int32_t> Sim_gHold;  // a replay is held by its controls
// Main thread only.
extern int32_t Sim_gRestart;  // restart requested
extern int32_t Sim_gQuit;  // leave the race loop
extern int32_t Sim_gTickTarget;  // ticks that may run
extern int32_t Sim_gTicksRun;  // simulation ticks run since race start
extern int32_t Sim_gNoDraw;  // no frame this pass
extern int32_t Sim_gPauseInputAt;  // 32 Hz count before which the pause menu ignores input
extern int32_t Sim_gStarted;  // the start signal has been given
extern int32_t Sim_gTick;  // simulation tick, 0 at race start; the start is at tick 512
extern uint32_t Sim_gInputTick;  // the input frame whose keys are handled
extern int32_t Sim_gHelpShown;  // the help overlay drawn while paused
extern int32_t Sim_gCameraOnly;  // this tick moved only the camera
extern uint8_t Sim_gCountdownStep;  // countdown sounds played since race start, 0..4

inline constexpr int32_t kScheduleEntries = 144;
inline constexpr int32_t kStartTick = 512;
extern Schedule *Sim_gSchedule32;
extern Schedule *Sim_gSchedule64;

void Sim_StartClock();
void Sim_StopClock();
// The timer callback.
void Sim_ClockTick();

void Sim_RaceInit();
void Sim_RaceStart();
void Sim_RaceLoop();
void Sim_RaceEnd();
void Sim_StoreOptions();
void Sim_Tick();
// 1 when the race is paused now.
int32_t Sim_CheckPause(int32_t poll);
void Sim_PauseActions();
void Sim_PausedKeys();
