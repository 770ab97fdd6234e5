// Records, race history and result bookkeeping: the parts the race hand-off
// reads (computer driver names, the running knockout and tournament).
#pragma once

#include <cstdint>

inline constexpr int32_t kStattoolDriverCount = 11;
inline constexpr int32_t kKnockoutRacers = 9;

// Display names of the 11 computer drivers (entry n names driver n).
extern const char *const Stattool_gDriverNames[kStattoolDriverCount];

// The still-in flags (1 in, 0 out) of the running knockout; null when none
// runs.
extern int16_t *Stattool_gKnockout;
// The running tournament's record; null when none runs.
struct StatTournament;
extern StatTournament *Stattool_gCurTournament;
// The tournament's start order of racers 0..7.
extern uint8_t Stattool_gTournamentOrder[8];

// The top of the lap table on the lap-results screen for the race's laps:
// 76 for 4 laps, 0 for 8, 100 for any other count.
int32_t Stattool_LapTableTop();
