// Game main: start-up of every subsystem, the front end and the races, the
// race load and unload, and the shutdown.
#pragma once

#include <cstdint>

#include "gamesetup.h"

struct DisplayObject;

// The game's main routine, run by the process entry after the platform
// start-up. Never returns: the shutdown ends the process.
[[noreturn]] void Trvx_Main();

// Brings every subsystem up in order; ends the process with code 0 when the
// screen cannot be opened.
void Platform_GameStartup();
// Brings the subsystems down in order, then ends the process with code 0.
[[noreturn]] void Platform_GameShutdown();

// Handler of the power-broadcast message 0x218: claims every such message,
// refusing the suspend and standby queries (event codes 0 and 1).
int32_t Platform_DenySuspend(DisplayObject *display, void *window, uint32_t message, uint32_t wParam, int32_t lParam,
                             int32_t *result);
constexpr int32_t kDenySuspendAnswer = 0x424D5144;

// The gamma file "%splatcfg.dat" in the settings folder, into and from
// FeScreen_gGamma.
void Platform_LoadGamma();
void Platform_SaveGamma();
// The gamma file: exactly 4 bytes, the display gamma as a little-endian
// single float. A value whose bit pattern, read as a signed integer, lies
// outside 1.0 .. 2.3 (or a short or unreadable file) leaves *gamma as it is.
void Platform_LoadGammaFile(const char *path, float *gamma);
// Writes the 4 bytes (create or truncate); false when the file cannot be written.
bool Platform_SaveGammaFile(const char *path, float gamma);

// Gives the race display the race's services it reaches through its table
// of builders (the auxiliary buttons, the pause menu); once, before the race
// display is used.
void Trvx_ConnectRaceView();

// The results copy of the last real race's car objects; null while none.
extern void *Trvx_gPassStats;

// One race from the front end's current settings: the parameter list is
// built and loaded, the race runs (again while a restart is asked for) and
// is unloaded. 0 when the race set-up was refused (nothing was loaded).
int32_t Trvx_PlayRace();
// Loads everything a race needs from the parameter list, which it frees;
// 0 when the set-up was refused.
int32_t Trvx_RaceLoad(FeDataStream *stream);
// Frees the race.
void Trvx_RaceUnload();
// The restart sequence the race loop uses.
void Trvx_RestartRace();
// Loads the race effects shape file "%sfxtext.fsh" of the race art folder.
void Trvx_LoadFxText();
// The pause menu's quit-game choice: the shutdown.
[[noreturn]] void Trvx_Quit();
// Adds 1 to each of the first three bytes.
void Trvx_IncrementLetters(char *text);
