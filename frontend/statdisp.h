// The post-race screens: race results, lap results, tournament standings
// and final, knockout results and final, and the winner presentation shown
// before the race results. Each is a screen handler of the menu engine; on
// first display they run the result bookkeeping once per race (the flags
// below) and play the post-race speech.
//
// Main thread only.
#pragma once

#include <cstdint>

struct FeMenu;
struct carObj;

// Once-per-race flags: 1 while the piece of bookkeeping they guard is still
// to do. Statdisp_ResetOnce sets all but the tournament-speech flag back.
extern uint8_t Statdisp_gWinnerShow;  // winner presentation and top-ten check
extern uint8_t Statdisp_gBestLapCheck;
extern uint8_t Statdisp_gPointsDue;
extern uint8_t Statdisp_gKnockoutDue;
extern uint8_t Statdisp_gKnockoutSpeech;
extern uint8_t Statdisp_gTournamentSpeech;  // set back only when the tournament final is left
extern int16_t Statdisp_gHistoryDue;

inline constexpr int32_t kStatdispCars = 12;
// The top-ten place (1..10, 0 none) each car's race time entered.
extern int32_t Statdisp_gTopTenPlaces[kStatdispCars];

void Statdisp_ResetOnce();

// Screen handlers (slots 3, 4, 5, 6, 15 and 16).
intptr_t Statdisp_RaceResults(FeMenu *menu);
intptr_t Statdisp_LapResults(FeMenu *menu);
intptr_t Statdisp_TournamentStandings(FeMenu *menu);
intptr_t Statdisp_TournamentEnd(FeMenu *menu);
intptr_t Statdisp_KnockoutResults(FeMenu *menu);
intptr_t Statdisp_KnockoutFinal(FeMenu *menu);

// The page picture drawn into the front-end screen's picture texture:
// kind 0 the page's own, 1 the winner's car, 2 the track's record picture.
void Statdisp_LoadPicture(const carObj *cars, int32_t kind);
void Statdisp_FreePicture();
// Place numbers first..last at (x, y + 26 i).
void Statdisp_DrawPlaces(int32_t first, int32_t last, int32_t x, int32_t y);
void Statdisp_DrawTrackName();

// The winner presentation on the victory page, when a human won.
void Statdisp_WinnerShow(FeMenu *menu, const carObj *cars);

// The linked knockout's agreement between the machines (actions 1 poll on
// the host, 2 poll on a client, 3 quit, 4 go on): 0 stay, 3 leave the game,
// 4 go on.
int32_t Statdisp_KnockoutAgree(int32_t action);
