// What game main, the race load and the race loop call of display modules
// that are not built yet. Each declaration moves to its module's header when
// the module lands; until then unbuilt.cpp gives it a body that does nothing.
#pragma once

#include <cstdint>

// Loading screens.
void Loading_NoteFreeMemory();
void Loading_ShowSlides(int32_t step);
void Loading_DrawProgress(int32_t step);
// The still picture shown while the front end takes over after a race.
void Loading_ShowLoadScreen();

// Textures, fog.
struct ShapeFile;
struct ShapeHeader;
struct TextureRecord;
// The fog of a track number.
void Fog_Setup(int32_t kind);

// HUD, horizon, weather.
void Hud_OpenArchive();
void Hud_CloseArchive();
void Hud_InitMap();
void Hrzsku_Load();
void Hrzsku_ToggleRing();
// The horizon's 8 strip textures: 8 records from base on.
void Hrzsku_SetTextures(TextureRecord *base);
// Bit 0: the horizon ring is not drawn; race end stores the word.
extern int32_t Hrzsku_gRingOff;
void Horizon_Init();
void Horizon_Free();
// Flips weather drawing on a track with weather; the new state, else value.
int32_t Weather_Toggle(int32_t value);
void DashHud_CycleDisplay(int32_t player);
void DashHud_ToggleMirror();
void DashHud_ResetElements();
void DashHud_SaveConfig();
// The HUD's one-shot mirror request, raised when the display settings are
// reset.
extern int32_t DashHud_gMirrorRequest;
void Pause_DrawOverlay();

// Cameras.
void Camera_Init();
void Camera_Update();
void Camera_NextMode(int32_t view);
// The pause orbit: hold toggles automatic and manual orbit; direction -1, 0, +1.
extern int32_t Camera_gOrbitHold;
extern int32_t Camera_gOrbitDir;
// The camera buttons of players 1 and 2 held in this input frame.
extern int32_t Camera_gButtonHeld[2];
