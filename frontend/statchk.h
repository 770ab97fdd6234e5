// The bookkeeping the post-race screens run once per race on their copy of
// the racers' cars: knockout elimination, tournament points, the top-ten and
// best-lap checks with the name prompt and the speech cues. Main thread only.
#pragma once

#include <cstdint>

struct carObj;

// Texts the checks use.
inline constexpr int32_t kTextNotSaved = 755;
inline constexpr int32_t kTextNamePlayer = 673;
inline constexpr int32_t kTextNameRecord = 743;

// Points of places 1..8 in a tournament race.
inline constexpr int16_t kStatchkPoints[8] = {30, 25, 20, 16, 12, 8, 4, 0};

// The last-placed car (not the special car) leaves the running knockout; a
// quit race ends it for everyone on one machine.
void Statchk_Knockout(const carObj *cars);
// The race's points into the running tournament, its track marked done.
void Statchk_TournamentPoints(const carObj *cars);
// Human finishers that made the top ten of the race's lap kind are asked
// their names and stored; places[car] gets the place 1..10 of each. 1 when
// a record was set.
int32_t Statchk_TopTen(const carObj *cars, int32_t n, int32_t *places);
// Whether a human car's best lap beats the track's best lap: 1 with the car
// and its lap, else 0.
int32_t Statchk_CheckBestLap(const carObj *cars, int32_t n, int32_t *car, int32_t *lap);
// Stores that lap as the track's best lap (asking the name unless the same
// race just entered the top ten); returns 1.
int32_t Statchk_SaveBestLap(const carObj *cars, int32_t car, int32_t lap, int32_t player);
// The name prompt for a record of the car (buffer of 9 bytes); 1 confirmed.
int32_t Statchk_AskName(char *buffer, int32_t car);
