// The race's small front end: the race parameter stream's block and the
// in-race pause menu.
#pragma once

#include <cstdint>

#include "gamesetup.h"

// Results of MinFront_Input.
inline constexpr int32_t kPauseStay = 0;
inline constexpr int32_t kPauseResume = 1;
inline constexpr int32_t kPauseRestart = 2;
inline constexpr int32_t kPauseQuitRace = 3;
inline constexpr int32_t kPauseQuitGame = 4;

// Items of the main page.
inline constexpr int32_t kItemResume = 0;
inline constexpr int32_t kItemRestart = 1;
inline constexpr int32_t kItemMusic = 2;
inline constexpr int32_t kItemEffects = 3;
inline constexpr int32_t kItemQuitRace = 4;
inline constexpr int32_t kItemQuitGame = 5;

struct MinFrontMenu {
    int32_t musicShown;  // 0..130
    int32_t effectsShown;  // 0..130
    int32_t item;
    int32_t page;  // 0 main, 1 confirm quit race, 2 confirm quit game
    int32_t network;
    int32_t musicOff;
    int32_t restartOff;
    int32_t redraw;
};
// Lives while the race is paused (main thread).
extern MinFrontMenu MinFront_gMenu;
// 1 when the race music runs for this race.
extern int32_t MinFront_gMusicStarted;

// The "FE Data Stream" block: allocated at 64 KB, holding only tag 0 and
// shrunk to 4 bytes.
FeDataStream *MinFront_NewDataStream();
void MinFront_Open();
// One pass of the pause menu's input: kPause*.
int32_t MinFront_Input();
void MinFront_Draw();
