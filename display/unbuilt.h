// What game main, the race load and the race loop call of display modules
// that are not built yet. Each declaration moves to its module's header when
// the module lands; until then unbuilt.cpp gives it a body that does nothing.
#pragma once

#include <cstdint>

#include "core/core.h"

// Loading screens.
void Loading_NoteFreeMemory();
void Loading_ShowSlides(int32_t step);
void Loading_DrawProgress(int32_t step);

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
void Pause_DrawOverlay();

// Cameras.
void Camera_Init();
void Camera_Update();
void Camera_NextMode(int32_t view);
// Sets a view's camera mode (restarting its transition).
void Camera_SetMode(int32_t view, int32_t mode);
// The view's camera mode byte.
int32_t Camera_GetMode(int32_t view);
// The view's side factor, signed 16.16.
void Camera_SetSideOffset(int32_t view, int32_t value);
// Places the trackside camera (mode 6) by its followed car's speed.
void Camera_PlaceTrackside(int32_t view);
// The pause orbit: hold toggles automatic and manual orbit; direction -1, 0, +1.
extern int32_t Camera_gOrbitHold;
extern int32_t Camera_gOrbitDir;
// The camera buttons of players 1 and 2 held in this input frame.
extern int32_t Camera_gButtonHeld[2];

// Objects of the track: a batch of quad faces built into render nodes.
struct ProjVertex;
struct ObjFace {
    int32_t kind;  // 0..9
    int32_t light;  // four 3-bit corner levels in bits 4-6, 7-9, 10-12, 13-15
    int32_t variation;  // the sort key; bits 1 and 2 pick a texture row
    ProjVertex *corners[4];
};
void ObjDraw_Reset();
void ObjDraw_Object(int32_t count, ObjFace *faces);

// The render model of a race car (built from the car objects when the car
// drawing is joined to the race); frees its nodes.
struct carObj;
void R3DCar_Load(carObj *car);
void R3DCar_Free(carObj *car);

// Car effects: skid marks per car and wheel (continued to the point, or
// ended there when close is 1), wheel particles of a kind and smoke.
void CarFx_WheelMark(int32_t car, int32_t wheel, const Vec3 &point, int32_t close);
void CarFx_WheelParticle(int32_t car, int32_t wheel, const Vec3 &position, int32_t kind, const Vec3 &velocity);
void CarFx_Smoke(const Vec3 &position);
