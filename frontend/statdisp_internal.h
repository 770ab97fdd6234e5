// The post-race screens' choices, for their tests: who is compared, how a
// tie in points is broken, who was knocked out and which speech cue plays.
#pragma once

#include <cstdint>

struct carObj;

// The racers' finishing order: entry (position - 1) holds the car index;
// entries of positions that no car holds are -1.
void Statdisp_PositionList(const carObj *cars, int32_t n, int32_t *order);

// The local player's car on this machine.
int32_t Statdisp_LocalCar(const carObj *cars, int32_t n);
// The first car in finishing order that is a human car other than local
// (-1 none), and the first that is not a human car (-1 none).
int32_t Statdisp_BestOtherHuman(const carObj *cars, int32_t n, int32_t local);
int32_t Statdisp_BestComputer(const carObj *cars, int32_t n);

// Equal points, ascending order: a human car moves above a computer car,
// and of two humans the one placed better in the last race moves above.
void Statdisp_TieBreak(const carObj *cars, const int16_t *points, int32_t *order, int32_t n);
// The tournament order of the n racers by points (ascending), tie broken.
void Statdisp_PointsOrder(const carObj *cars, int32_t n, int32_t *order);

// The car knocked out of this knockout race (-1 none).
int32_t Statdisp_EliminatedCar(const carObj *cars, int32_t n);

// The speech cues ("c00" ...), null when none plays.
const char *Statdisp_WinnerCue(const carObj *cars, int32_t n);
const char *Statdisp_KnockoutWinnerCue(const carObj *cars, int32_t n);
const char *Statdisp_EliminatedCue(const carObj *cars, int32_t n);
const char *Statdisp_SurvivorCue(const carObj *cars, int32_t n);
// The tournament cues in their order (first, second, third overall); the
// count written.
int32_t Statdisp_TournamentCues(const carObj *cars, int32_t n, const char *cues[3]);

// 1 when the winner presentation is due for these results.
int32_t Statdisp_WinnerShown(const carObj *cars, int32_t n);
