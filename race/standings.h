// Laps, standings and the race finish: each racer's lap record (lap times,
// top speed per lap, finish state), the race position table rebuilt every
// tick, the players' catch-up factors, the end of the race and the times of
// cars that did not finish, extrapolated from how far they got.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "simhash.h"

struct carObj;
struct ScheduleEntry;

// One place of the table: the car's index in Cars_gObjects (-1 empty), its
// track distance (-99999 empty), the tick it got there and its player flag
// (kind flags AND 4).
struct StandingsEntry {
    int32_t car;
    int32_t distance;
    int32_t progressTick;
    int32_t playerFlag;
};

inline constexpr int32_t kStandingsEntries = 12;
inline constexpr int32_t kStandingsEmptyCar = -1;
inline constexpr int32_t kStandingsEmptyDistance = -99999;
// The car type that races without a place in the table or being waited for.
inline constexpr int32_t kSpecialCarType = 36;
// Ticks a finished player drives on before the race can end.
inline constexpr int32_t kFinishRunOnTicks = 320;

// Finish states of a car.
enum : int32_t { kStateRacing = 0, kStateStopped = 1, kStateFinished = 2 };
// The modes of the final results.
enum : int32_t { kResultsAbandoned = 1, kResultsFinished = 2 };

extern StandingsEntry Standings_gTable[kStandingsEntries];
extern int32_t Standings_gCount;  // racers in the table, at most 12

// Displayed top speeds of the opponents are capped per car type; the caps'
// draws come from a generator of the standings' own (see standings.cpp).
inline constexpr int32_t kCappedCarTypes = 15;
extern const Fix16 Standings_gTopSpeedCaps[kCappedCarTypes];

// Race start: the cap generator seeded from the set-up.
void Standings_RaceStart();
// Start of every tick: every entry empty.
void Standings_Reset();
// Slot 3 of a racer (Sc64 key 25).
void Standings_CarLapTask(carObj *car, ScheduleEntry *entry = nullptr);
// After the tick's schedules: race positions and the players' catch-up.
void Standings_Update();
// Every second tick after Sc32: ends the race once every player is done.
void Standings_FinishTest();
// Times and states of the cars that did not finish (kResults*).
void Standings_FinalResults(int32_t mode);

// The car one place ahead of 1-based position pos (null for pos below 2).
carObj *Standings_CarAheadOf(int32_t pos);
int32_t Standings_CountEntries();
// 1-based index of the last entry holding the car, 0 when absent.
int32_t Standings_PositionOf(const carObj *car);
// The special car (type 36) races without a place or being waited for.
bool Standings_IsSpecial(const carObj *car);

void Standings_HashState(SimHash *hash);
