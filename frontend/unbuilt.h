// What game main, the race and the built front-end modules call of front-end
// modules that are not built yet. Each declaration moves to its module's
// header when the module lands; until then unbuilt.cpp gives it a body that
// does nothing, or the least a player needs to get through the menus.
#pragma once

#include <cstdint>

struct FeMenu;
struct FeMenuItem;
struct FrontRacerResult;
struct ShapeHeader;

// Records, race history and result bookkeeping.
// The best-lap time of a track slot's records, 0 when there is none.
int32_t Stattool_BestLapTime(int32_t slot);
void Stattool_InitTournament();
int32_t Stattool_StartTournament();
void Stattool_ClearTournament();
// Frees the knockout's still-in flags.
void Stattool_EndKnockout();
// Tracks the running tournament has raced, 0 without one.
int32_t Stattool_TournamentTracksDone();

// Screen handlers of FeScreenHandlers built by later screens. Until then the
// main menu, the option lists and the results screens run the generic
// screen (the main menu asks before it quits), and the others return at
// once, so their items lead nowhere.
intptr_t Statdisp_RaceResults(FeMenu *menu);
intptr_t Statdisp_LapResults(FeMenu *menu);
intptr_t Statdisp_TournamentStandings(FeMenu *menu);
intptr_t Statdisp_TournamentEnd(FeMenu *menu);
intptr_t Showroom_CarInfo(FeMenu *menu);
intptr_t Showroom_CarHistory(FeMenu *menu);
intptr_t Replay_FilesScreen(FeMenu *menu);
intptr_t Trkstat_TrackRecords(FeMenu *menu);
intptr_t Trkstat_TrackInfo(FeMenu *menu);
intptr_t Showroom_CarPictures(FeMenu *menu);
intptr_t netmenu_netmenu(FeMenu *menu);
intptr_t Statdisp_KnockoutResults(FeMenu *menu);
intptr_t Statdisp_SingleRaceResults(FeMenu *menu);
intptr_t Prhstat_Screen(FeMenu *menu);
intptr_t Trkstat_ViewRecords(FeMenu *menu);

// The phone book of the modem link menus, by menu action.
void Phonebook_Choose(int32_t action);

// The race's force feedback start-up: 2 when available, else 0.
int32_t Ffb_Init();
// The force-feedback screen's device: actuators on or off, the gain
// 0..100, and the preview effect.
void Ffb_SetActuators(int32_t on);
void Ffb_SetGain(int32_t gain);
void Ffb_StartPreview();
void Ffb_StopPreview();

// The race's car copies after a race: the racers' car, time and place into
// out (at most max), and the places written back; the number of racers.
int32_t Trvx_ReadRaceResults(FrontRacerResult *out, int32_t max);
void Trvx_WriteRacePlaces(const FrontRacerResult *racers, int32_t count);
