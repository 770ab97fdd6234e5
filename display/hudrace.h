// What the HUD reads of the race: the car each view watches, the racers the
// track map marks, the standings, the replay controls and the start
// countdown. Everything goes through one table of accessors kept in
// hudrace.cpp, so the HUD reads the race's records in exactly one place;
// tests put in their own accessors.
#pragma once

#include <cstdint>

#include "core/core.h"

// No car (a view without a watched car, no car ahead).
inline constexpr int32_t kHudNoCar = -1;
inline constexpr int32_t kHudNameBytes = 16;

// Kind flag of a human player's car.
inline constexpr int32_t kHudKindPlayer = 4;

// A car as the HUD reads it.
struct HudCarFields {
    Fix16 x, z;  // world position
    int32_t slice;  // slice of its track position
    int32_t wrongWay;  // wrong-way counter: 64 and 148 change the HUD
    int32_t lapsDone;  // laps completed
    int32_t lapStartTick;  // the tick its current lap began
    int32_t lastLapTime;  // ticks of the lap completed last
    int32_t finished;  // 1 when its status is "finished"
    int32_t finishTick;
    int32_t position;  // 1-based race position, 0 when not in the standings
    int32_t rpm;  // engine speed
    int32_t gear;  // gear code: 0 reverse, 1 neutral, 2 and up the forward gears
    Fix16 speed;  // signed speed along the car
    int32_t dashExtra[3];  // the cockpit dashboard's further values
    int32_t rpmScale;  // the first engine-speed value of its car specs: the top of the rev bar
    Fix16 rpmLimit;  // the second one
    int32_t colour;  // car colour 0..88
    int32_t kindFlags;  // kHudKindPlayer for a human player's car
    char name[kHudNameBytes];  // its driver's display name, terminated
};

// The replay controls as the replay panel shows them.
struct HudReplayControls {
    int32_t selected;  // control 0 play/pause, 1 speed, 2 the third control, 3 camera
    int32_t pressed;
    int32_t paused;
    int32_t speed;  // 0..3
    int32_t camera;  // 0..8
    int32_t length;  // ticks of the replay, 0 when unknown
};

struct HudRaceSource {
    // The car view 0 or 1 watches; kHudNoCar when none.
    int32_t (*watchedCar)(int32_t view);
    // Fills the car's fields; 0 (fields untouched) when there is no such car.
    int32_t (*carFields)(int32_t car, HudCarFields *fields);
    // The racing cars (players and opponents) in their order.
    int32_t (*racerCount)();
    int32_t (*racer)(int32_t index);
    // Occupied entries of the standings, and the car one place ahead of a
    // 1-based position (kHudNoCar for position 1 or less).
    int32_t (*rankedCount)();
    int32_t (*carAheadOf)(int32_t position);
    // 1 while the view's look-back control is held.
    int32_t (*lookBackHeld)(int32_t view);
    // 2 or more while a replay is being played back.
    int32_t (*replayState)();
    void (*replayControls)(HudReplayControls *controls);
    // The countdown sound last played, 0..3: the start lights' colour.
    int32_t (*countdownStep)();
};

// The race's own records (hudrace.cpp tells what they stand in for while
// the cameras and the standings are not there).
extern const HudRaceSource kHudRaceGame;
// Main thread only.
extern HudRaceSource Hud_gRace;
